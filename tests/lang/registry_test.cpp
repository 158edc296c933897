/*
 * Writes strings through the registry functions and checks them twice over: read back through the
 * same functions, and as the bytes of the registry.ini they end up in. The fixture points
 * XDG_CONFIG_HOME at a fresh folder before each test, and the store follows that variable at the
 * time of each call, which lets a test redirect it halfway. Some tests put a hand-written file in
 * place first, to see what a later write keeps or refuses.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The root is not part of these paths: it is passed separately as REGKEY_HKLM and shows up in the
// file as the HKEY_LOCAL_MACHINE prefix of the section header.
constexpr const char* kLanguageKey = "SOFTWARE\\KAVRO\\Language";
constexpr const char* kPortsKey = "SOFTWARE\\KAVRO\\Ports";

// Each test gets its own XDG_CONFIG_HOME (and HOME), removed afterwards.
class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char dirTemplate[] = "/tmp/kavro-reg-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        dir_ = dirTemplate;
        const char* home = std::getenv("HOME");
        // getenv returns null for an unset variable, and a std::string must not be assigned from
        // null.
        savedHome_ = home == nullptr ? "" : home;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        setenv("HOME", savedHome_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(dir_);
    }
    fs::path StoreFile() const { return dir_ / "KAVRO" / "registry.ini"; }
    // Returns whatever the buffer holds after the call, even after a failure. The prefilled
    // "untouched" therefore tells a read that left the buffer alone from one that stored an empty
    // string. The reported length is checked only on success and does not count the terminator.
    static std::string Read(const char* key, const char* name, int* rc = nullptr) {
        char buffer[300] = "untouched";
        int length = -1;
        int result = WT_RegReadString(REGKEY_HKLM, key, name, buffer, 300, &length);
        if (rc != nullptr) *rc = result;
        if (result == 0) {
            EXPECT_EQ(length, static_cast<int>(std::string(buffer).size()));
        }
        return buffer;
    }
    static std::string FileText(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    std::string savedHome_;
};

TEST_F(RegistryStore, ValuesRoundTripInTheIniFile) {
    // Each text would be damaged by a plain name=value line or by careless unescaping: outer
    // blanks, a line break, ini punctuation, high bytes. The path holds a literal backslash
    // followed by x41, which must not come back as the letter A.
    const std::string texts[] = {"2", "", "  spaced  ", "C:\\path\\x41", "two\nlines", "\xC4nderungen \xFC\x80",
                                 "a=b;c[d]"};
    int i = 0;
    for (const std::string& text : texts) {
        std::string name = "V" + std::to_string(i++);
        ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kLanguageKey, name.c_str(), text.c_str()), 0) << text;
        int rc = -1;
        EXPECT_EQ(Read(kLanguageKey, name.c_str(), &rc), text);
        EXPECT_EQ(rc, 0);
    }
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kLanguageKey, "Language", "3"), 0);
    EXPECT_NE(FileText(StoreFile()).find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\KAVRO\\Language]\nV0=2\n"),
              std::string::npos);
    // The line breaks on both sides pin the whole line, so a longer name ending in Language or a
    // longer value would not match.
    EXPECT_NE(FileText(StoreFile()).find("\nLanguage=3\n"), std::string::npos);
    // Key paths and value names ignore case, as in the registry.
    EXPECT_EQ(Read("software\\kavro\\LANGUAGE", "language"), "3");
}

TEST_F(RegistryStore, AWriteKeepsEveryOtherValueAndLeavesNoTemporaryFile) {
    fs::create_directories(StoreFile().parent_path());
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the first write reads it.
    std::ofstream(StoreFile()) << "; kept by hand\n[HKEY_CURRENT_USER\\Other]\nx=1\n";
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kPortsKey, "COM1", "/dev/ttyUSB0"), 0);
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kPortsKey, "COM2", "/dev/pts/7"), 0);
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kLanguageKey, "Language", "1"), 0);
    // Writes COM1 a second time: the new value has to replace the old one while COM2, in the same
    // section, stays.
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kPortsKey, "COM1", "/dev/ttyACM0"), 0);

    EXPECT_EQ(Read(kPortsKey, "COM1"), "/dev/ttyACM0");
    EXPECT_EQ(Read(kPortsKey, "COM2"), "/dev/pts/7");
    EXPECT_EQ(Read(kLanguageKey, "Language"), "1");
    char buffer[16] = "";
    EXPECT_EQ(WT_RegReadString(REGKEY_HKCU, "Other", "x", buffer, sizeof buffer, nullptr), 0);
    EXPECT_STREQ(buffer, "1");
    int files = 0;
    // A temporary file left behind by any of the four writes would be counted here and fail the
    // name check.
    for (const auto& entry : fs::directory_iterator(StoreFile().parent_path())) {
        ++files;
        EXPECT_EQ(entry.path().filename(), "registry.ini");
    }
    EXPECT_EQ(files, 1);
}

TEST_F(RegistryStore, FailuresAreReportedAndLeaveTheBufferAlone) {
    int rc = 0;
    EXPECT_EQ(Read(kLanguageKey, "Language", &rc), "untouched");  // no store yet
    EXPECT_LT(rc, 0);
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kLanguageKey, "Language", "12345"), 0);
    EXPECT_EQ(Read(kLanguageKey, "Other", &rc), "untouched");
    EXPECT_LT(rc, 0);

    // "12345" needs 6 bytes with its terminator and only 4 are offered. This failure empties the
    // buffer, whereas a missing value leaves it as it was; the prefilled "abc" makes the
    // difference visible.
    char small[4] = "abc";
    EXPECT_LT(WT_RegReadString(REGKEY_HKLM, kLanguageKey, "Language", small, sizeof small, nullptr), 0);
    EXPECT_STREQ(small, "");  // too long for the buffer: not cut silently

    EXPECT_LT(WT_RegWriteString(REGKEY_HKLM, kLanguageKey, "", "x"), 0);
    EXPECT_LT(WT_RegWriteString(99, kLanguageKey, "Language", "x"), 0);
    EXPECT_EQ(Read(kLanguageKey, "Language"), "12345");

    // The store's folder cannot be made: the write fails and says so.
    fs::path blocked = dir_ / "blocked";
    std::ofstream(blocked) << "a file, not a folder";
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    EXPECT_LT(WT_RegWriteString(REGKEY_HKLM, kLanguageKey, "Language", "1"), 0);
}

// Every write keeps every line of the file within 255 bytes, the length the
// reader takes: what cannot be stored whole is refused, never cut short.
TEST_F(RegistryStore, OneLengthRuleForEveryWrite) {
    const std::string fits(255 - 9, 'v');  // "Language=" + text: 255 bytes
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kLanguageKey, "Language", fits.c_str()), 0);
    EXPECT_EQ(Read(kLanguageKey, "Language"), fits);
    const std::string before = FileText(StoreFile());
    // The header would take 20 bytes for the bracket, root and backslash, 9 for "SOFTWARE\", 240
    // for the name and 1 for the closing bracket: 270 in all.
    const std::string longKey = "SOFTWARE\\" + std::string(240, 'k');  // "[HKEY_LOCAL_MACHINE\...]" too long
    EXPECT_LT(WT_RegWriteString(REGKEY_HKLM, kLanguageKey, "Language", (fits + "v").c_str()), 0);
    // Unescaped, this line would be 209 bytes and fit. It is the escaped length that counts: at
    // two bytes or more for each line break it reaches at least 409.
    EXPECT_LT(WT_RegWriteString(REGKEY_HKLM, kLanguageKey, "Language", std::string(200, '\n').c_str()), 0);
    EXPECT_LT(WT_RegWriteString(REGKEY_HKLM, longKey.c_str(), "x", "1"), 0);
    EXPECT_EQ(FileText(StoreFile()), before);

    // A value written by hand with bytes that take more room escaped: a later
    // write would have to lengthen its line, so it fails and the file stays.
    const std::string byHand = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KAVRO\\Ports]\nCOM1=a" + std::string(200, '\x01') + "b\n";
    std::ofstream(StoreFile(), std::ios::binary | std::ios::trunc) << byHand;
    // The refused write is for Language, a short value in another section. It fails because the
    // whole file is written again, the COM1 line included, and the return code sets this case
    // apart from a fault in the caller's own value.
    EXPECT_EQ(WT_RegWriteString(REGKEY_HKLM, kLanguageKey, "Language", "2"), REG_ERROR_LINEA_AJENA);
    EXPECT_EQ(FileText(StoreFile()), byHand);
    char value[300] = "";
    // The long escaped form matters only for writing: the line has 207 raw bytes, so it can still
    // be read in full.
    ASSERT_EQ(WT_RegReadString(REGKEY_HKLM, kPortsKey, "COM1", value, sizeof value, nullptr), 0);
    EXPECT_EQ(std::string(value), "a" + std::string(200, '\x01') + "b");
}

TEST_F(RegistryStore, WithoutXdgConfigHomeTheStoreIsUnderHome) {
    // An empty variable counts the same as an unset one. HOME is moved to the test's folder as
    // well, so the fallback never reaches the real user's settings.
    setenv("XDG_CONFIG_HOME", "", 1);
    setenv("HOME", dir_.c_str(), 1);
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kLanguageKey, "Language", "4"), 0);
    EXPECT_TRUE(fs::exists(dir_ / ".config" / "KAVRO" / "registry.ini"));
    EXPECT_EQ(Read(kLanguageKey, "Language"), "4");
}

}  // namespace
