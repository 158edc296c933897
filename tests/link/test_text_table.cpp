// The text table's storage for tests that run without the localisation
// library; InstallTestTextTable() fills it.
char** etiqueta = nullptr;
