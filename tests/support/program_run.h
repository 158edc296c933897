// One run of one of our programs from a test, in its own temporary folder:
// the working directory, a settings folder (XDG_CONFIG_HOME) and the files
// that catch standard output and error. The destructor kills a run still
// going and removes the folder.
//
//   ProgramRun run("kavro-cli-test");
//   ASSERT_EQ(run.Correr(KAVRO_CLI_PATH, {"--version"}), 0);
//   EXPECT_NE(run.Salida().find("kavro-cli"), std::string::npos);
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

class ProgramRun {
public:
    explicit ProgramRun(const std::string& prefijo);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Lanzar(const std::string& programa, const std::vector<std::string>& args);
    // Exit status, or -1 when it did not end within the limit (then killed).
    int Esperar(std::chrono::seconds limite = std::chrono::seconds(60));
    int Correr(const std::string& programa, const std::vector<std::string>& args) {
        return Lanzar(programa, args) ? Esperar() : -1;
    }
    void Senal(int s) const;

    std::string Salida() const { return Archivo("stdout"); }
    std::string Errores() const { return Archivo("stderr"); }
    // A file of the folder, whole ("" when missing).
    std::string Archivo(const std::string& nombre) const;
    const std::filesystem::path& Dir() const { return dir_; }
    pid_t Pid() const { return pid_; }  // -1 when not running

private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
};
