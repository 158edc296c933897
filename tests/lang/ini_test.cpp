/*
 * Tests the INI parser and writer behind platform/ini.h. A table of short texts pins the syntax
 * one rule at a time; the other tests cover section order, item counts, sorting, a missing file,
 * refused names, and values written to disk and read back. Reader holds one IniText for the length
 * of a scope, and the tests go through it or pass its ini straight to the C calls. Lookups are
 * expected to return 1 for found and 0 for absent, while reads and writes return 0 for success and
 * a negative number for an error.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Reader {
    IniText ini = Ini_New(0);
    ~Reader() { Ini_Dispose(ini); }
    // A failed ASSERT returns from this helper only, so the calling test goes on with whatever was
    // parsed. The length is passed explicitly, which lets a text contain zero bytes.
    void Read(const std::string& text) {
        ASSERT_EQ(Ini_ReadFromText(ini, text.data(), static_cast<int>(text.size())), 0);
    }
    // The value, or "<missing>".
    std::string Get(const char* section, const char* key) {
        char* copy = nullptr;
        if (Ini_GetStringCopy(ini, section, key, &copy) != 1) return "<missing>";
        std::string value(copy);
        // The copy belongs to the caller and is released with free, so the value is moved into a
        // std::string first.
        std::free(copy);
        return value;
    }
    std::vector<std::string> Sections() {
        std::vector<std::string> names;
        // Sections are numbered from 1, so the last valid number equals the count. The name is not
        // freed here, unlike the copy in Get.
        for (int n = 1; n <= Ini_NumberOfSections(ini); ++n) {
            char* name = nullptr;
            if (Ini_NthSectionName(ini, n, &name) == 1) names.emplace_back(name);
        }
        return names;
    }
};

struct Case {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    std::string expected;  // "<missing>" when the item must not exist
};

// Each row parses one text and looks up one item. The zero-byte row gives its length, 8, because a
// std::string built from the bare literal would stop at the first zero. The length rows work to a
// limit of 255 bytes a line: "k=" takes 2, which leaves 253 for the value, so 300 letters come
// back as 253. In the last row the "j=w" past the limit must vanish, neither joining the value nor
// starting a line of its own.
const Case kCases[] = {
    {"LF line ends", "[s]\nk=v\n", "s", "k", "v"},
    {"CR line ends", "[s]\rk=v\rj=w", "s", "j", "w"},
    {"CRLF is one line end", "[s]\r\nk=v\r\n", "s", "k", "v"},
    {"a zero byte ends a line", std::string("[s]\0k=v\0", 8), "s", "k", "v"},
    {"last line without an end", "[s]\nk=v", "s", "k", "v"},
    {"empty lines skipped", "\n\n[s]\n\n\nk=v\n\n", "s", "k", "v"},
    {"leading white space ignored", "  \t[s]\n \t k = v", "s", "k", "v"},
    {"comment", "[s]\n;k=v\n  ; j=w", "s", "k", "<missing>"},
    {"header trimmed inside brackets", "[  Deutsch \t]\nk=v", "Deutsch", "k", "v"},
    {"header name runs to the last ]", "[a]b]\nk=v", "a]b", "k", "v"},
    {"white space after ] allowed", "[s]  \t\nk=v", "s", "k", "v"},
    {"text after ] ignores the header", "[s]\nk=v\n[t] x\nj=w", "s", "j", "w"},
    {"header without ] ignored", "[s]\n[t\nk=v", "s", "k", "v"},
    {"key trimmed, value trimmed", "[s]\n0001   =   two words  \t", "s", "0001", "two words"},
    {"key runs to the first =", "[s]\nk = a=b", "s", "k", "a=b"},
    {"line without = ignored", "[s]\njust text", "s", "just text", "<missing>"},
    {"empty key ignored", "[s]\n = v", "s", "", "<missing>"},
    {"empty value ignored", "[s]\n0005 =   ", "s", "0005", "<missing>"},
    {"item before the first section ignored", "k=v\n[s]\n", "s", "k", "<missing>"},
    {"escape \\n \\r \\t", "[s]\nk=a\\nb\\rc\\td", "s", "k", "a\nb\rc\td"},
    {"escape \\xHH", "[s]\nk=\\x41\\xe9\\xFCz", "s", "k", "A\xE9\xFCz"},
    {"backslash before another byte", "[s]\nk=\\\\ \\; \\q", "s", "k", "\\ ; q"},
    {"\\x without two hex digits is x", "[s]\nk=\\xg1", "s", "k", "xg1"},
    {"lone backslash at the end kept", "[s]\nk=a\\", "s", "k", "a\\"},
    {"\\x00 is the empty text", "[s]\nk=\\x00", "s", "k", ""},
    {"Windows-1252 bytes kept", "[Espa\xF1ol]\nk=Configuraci\xF3n", "Espa\xF1ol", "k", "Configuraci\xF3n"},
    {"names ignore ASCII case", "[Language]\nLanguage=2", "LANGUAGE", "language", "2"},
    {"repeated key: the first counts", "[s]\nk=first\nk=second", "s", "k", "first"},
    {"repeated section continues the first", "[s]\na=1\n[t]\nb=2\n[s]\nc=3", "s", "c", "3"},
    {"255 bytes kept", "[s]\nk=" + std::string(253, 'a'), "s", "k", std::string(253, 'a')},
    {"line cut after 255 bytes", "[s]\nk=" + std::string(300, 'a') + "\nj=w", "s", "k", std::string(253, 'a')},
    {"cut text does not become a line", "[s]\nk=" + std::string(253, 'a') + "j=w", "s", "k",
     std::string(253, 'a')},
};

TEST(IniSyntax, TableOfCases) {
    for (const Case& c : kCases) {
        // A fresh reader for each row, so no item of an earlier text can satisfy a later lookup.
        Reader r;
        r.Read(c.text);
        EXPECT_EQ(r.Get(c.section, c.key), c.expected) << c.what;
    }
}

TEST(IniSyntax, SectionsInFileOrderWithItemCounts) {
    Reader r;
    // [zeta] differs from [Zeta] only in case, so its items join the first section: c is new, and
    // b=9 loses to the earlier b=2.
    r.Read("[Zeta]\na=1\nb=2\n[Alpha]\na=1\n[zeta]\nc=3\nb=9\n[Mid]\n");
    EXPECT_EQ(r.Sections(), (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
    EXPECT_EQ(Ini_NumberOfItems(r.ini, "Zeta"), 3);  // a, b, c: the repeated b is dropped
    EXPECT_EQ(Ini_NumberOfItems(r.ini, "Mid"), 0);
    EXPECT_EQ(Ini_NumberOfItems(r.ini, "None"), 0);
    char* name = nullptr;
    // With three sections, 0 and 4 are the nearest numbers outside the valid range 1 to 3.
    EXPECT_EQ(Ini_NthSectionName(r.ini, 0, &name), 0);
    EXPECT_EQ(Ini_NthSectionName(r.ini, 4, &name), 0);

    // The argument 1 asks for sorted sections. The order expected is a, b, C, which ignores case;
    // plain byte order would put the capital C first.
    IniText sorted = Ini_New(1);
    const char* text = "[b]\n[C]\n[a]\n";
    Ini_ReadFromText(sorted, text, static_cast<int>(std::strlen(text)));
    ASSERT_EQ(Ini_NthSectionName(sorted, 1, &name), 1);
    EXPECT_STREQ(name, "a");
    ASSERT_EQ(Ini_NthSectionName(sorted, 3, &name), 1);
    EXPECT_STREQ(name, "C");
    Ini_Dispose(sorted);
}

TEST(IniFile, MissingFileIsAnErrorAndLeavesTheReaderEmpty) {
    Reader r;
    auto missing = std::filesystem::temp_directory_path() / "kavro-no-such-dir" / "none.ini";
    EXPECT_LT(Ini_ReadFromFile(r.ini, missing.string().c_str()), 0);
    EXPECT_EQ(Ini_NumberOfSections(r.ini), 0);
    // Starts as a non-null dummy, so the null check below proves that a failed lookup clears the
    // pointer.
    char* copy = reinterpret_cast<char*>(1);
    EXPECT_EQ(Ini_GetStringCopy(r.ini, "s", "k", &copy), 0);
    EXPECT_EQ(copy, nullptr);
}

TEST(IniFile, WrittenValuesReadBackUnchanged) {
    char dirTemplate[] = "/tmp/kavro-ini-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    std::filesystem::path dir(dirTemplate);
    std::string path = (dir / "out.ini").string();

    // Values that plain text would lose or change: outer blanks are trimmed on reading, an empty
    // value is ignored, a backslash starts an escape and a line end cuts the value. They only
    // survive if the writer escapes them.
    const std::vector<std::string> values = {
        "", " lead", "trail ", "\t", "a\\b", "\\x41", "line\nend\r", "semi;colon = eq", "[not a header]",
        "\x80\xE9\xFF", std::string(200, 'z')};
    Reader w;
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(Ini_PutString(w.ini, "Sec\\Key", ("v" + std::to_string(i)).c_str(), values[i].c_str()), 0) << i;
    }
    ASSERT_EQ(Ini_WriteToFile(w.ini, path.c_str()), 0);

    // A second reader, so the values can only come from the file and not from what the writer
    // still holds.
    Reader r;
    ASSERT_EQ(Ini_ReadFromFile(r.ini, path.c_str()), 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(r.Get("Sec\\Key", ("v" + std::to_string(i)).c_str()), values[i]) << i;
    }
    std::filesystem::remove_all(dir);
}

TEST(IniFile, NamesThatCannotBeWrittenAreRefused) {
    Reader w;
    // Each of these would read back as something else: " k" is trimmed to "k", "a=b" splits at the
    // first =, ";k" becomes a comment, "[k" looks like a header and a newline breaks the line in
    // two.
    const char* badKeys[] = {"", " k", "k ", "a=b", ";k", "[k", "a\nb"};
    for (const char* key : badKeys) EXPECT_LT(Ini_PutString(w.ini, "s", key, "v"), 0) << key;
    EXPECT_LT(Ini_PutString(w.ini, "", "k", "v"), 0);
    EXPECT_LT(Ini_PutString(w.ini, "s\r", "k", "v"), 0);
    EXPECT_LT(Ini_PutString(w.ini, "s", "k", std::string(300, 'x').c_str()), 0);  // line would be cut
    // 254 letters and two brackets make 256 bytes, one over the limit.
    EXPECT_LT(Ini_PutString(w.ini, std::string(254, 's').c_str(), "k", "v"), 0);   // so would its header
    // A refused item must not leave its section behind, even when the section name itself was
    // good.
    EXPECT_EQ(Ini_NumberOfSections(w.ini), 0);
}

}  // namespace
