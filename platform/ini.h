// Reader (and writer) of INI text files: sections in file order, items by key,
// values with backslash escapes. Free of any toolkit.
//
// Syntax read:
//  - A line ends at LF, CR or a zero byte; CR LF ends one line. A line longer
//    than 255 bytes is cut after its 255th byte (the rest is dropped).
//  - Leading white space (space, tab, VT, FF) is ignored; empty lines are
//    skipped; a line then starting with ';' is a comment.
//  - "[name]": a section header. The name is the text between the '[' and the
//    last ']' with white space trimmed at both ends; anything but white space
//    after that ']' (or no ']' at all) makes the line ignored.
//  - Any other line: "key = value". The key is the text before the first '='
//    (trailing white space trimmed), the value the text after it (trimmed at
//    both ends). No '=', an empty key or an empty value: the line is ignored,
//    as is every item before the first section header.
//  - Escapes in values, applied after trimming: \n \r \t, \xHH (two hex
//    digits) the byte HH, a backslash before any other byte that byte ("\\" is
//    one backslash); a lone backslash at the very end stays a backslash. "\x00"
//    ends the text there, so "\x00" alone stores an empty text.
//  - Bytes are kept as they are (the files are Windows-1252).
// Names of sections and keys compare without regard to ASCII case. A key
// repeated in one section: the first one counts. A section name repeated:
// the later header continues the first section (one section, first position),
// so a name always means one section.
#pragma once

struct IniTextData;
using IniText = IniTextData*;

// A new, empty reader. sortSections != 0: Ini_NthSectionName counts sections
// in name order instead of file order. nullptr when out of memory.
IniText Ini_New(int sortSections);
void Ini_Dispose(IniText ini);

// Reads the file's sections and items into the reader, added to what it
// holds. 0 on success, negative when the file cannot be opened or read (the
// reader then holds what it held before).
int Ini_ReadFromFile(IniText ini, const char* path);
// The same from a text in memory (size bytes; the text may hold zero bytes).
int Ini_ReadFromText(IniText ini, const char* text, int size);

int Ini_NumberOfSections(IniText ini);
// The n-th section's name (n from 1). 1 and *name set when it exists, else 0.
// The name belongs to the reader and lives until Ini_Dispose.
int Ini_NthSectionName(IniText ini, int n, char** name);
// Number of items of a section; 0 when there is no such section.
int Ini_NumberOfItems(IniText ini, const char* section);
// 1 and a copy of the value's text in *copy (the caller frees it with free())
// when the item exists; 0 and *copy = nullptr when it does not; negative
// when out of memory.
int Ini_GetStringCopy(IniText ini, const char* section, const char* key, char** copy);

// Sets an item's text, adding the section or the item at the end when missing.
// 0, or negative when it cannot be written so that it reads back: a name that
// is empty, has white space at either end or holds a line end or zero byte; a
// key holding '=' or starting with ';' or '['; a line "[section]" or
// "key=value" (value escaped) longer than 255 bytes.
int Ini_PutString(IniText ini, const char* section, const char* key, const char* value);
// Writes every section and item, values escaped so that they read back
// unchanged. Atomic: a temporary file beside the target replaces it by a
// rename; on failure the target is left as it was and no temporary file stays.
// 0, or negative; -4 (nothing written) when a line would be longer than 255
// bytes, the same rule as Ini_PutString's (an item read from a file can need
// more room escaped than it had there).
int Ini_WriteToFile(IniText ini, const char* path);
