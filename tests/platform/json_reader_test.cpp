// The JSON reader of the native Windows interface's panel loader, checked
// against Qt's JSON parser as an independent reader: the program's own
// KAVRO.uir must read as the same tree; then the escapes and the faults.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>

#include "platform/json_reader.h"

namespace {

// Compares a tree with Qt's, member order included; the first difference
// found is described in `where`.
bool same(const JsonValue& mine, const QJsonValue& theirs, std::string& where, const std::string& path = "$") {
    switch (mine.type) {
    case JsonValue::Type::Null: if (theirs.isNull()) return true; break;
    case JsonValue::Type::Bool: if (theirs.isBool() && theirs.toBool() == mine.boolean) return true; break;
    case JsonValue::Type::Number: if (theirs.isDouble() && theirs.toDouble() == mine.number) return true; break;
    case JsonValue::Type::String: if (theirs.isString() && theirs.toString().toStdString() == mine.text) return true; break;
    case JsonValue::Type::Array: {
        if (!theirs.isArray() || theirs.toArray().size() != static_cast<qsizetype>(mine.items.size())) break;
        for (std::size_t i = 0; i < mine.items.size(); ++i)
            if (!same(mine.items[i], theirs.toArray().at(static_cast<qsizetype>(i)), where, path + "[" + std::to_string(i) + "]"))
                return false;
        return true;
    }
    case JsonValue::Type::Object: {
        if (!theirs.isObject() || theirs.toObject().size() != static_cast<qsizetype>(mine.members.size())) break;
        for (const auto& [key, value] : mine.members)
            if (!same(value, theirs.toObject().value(QString::fromStdString(key)), where, path + "." + key)) return false;
        return true;
    }
    }
    where = path;
    return false;
}

TEST(JsonReader, ReadsThePanelResourceAsQtDoes) {
    QFile file(KAVRO_UIR_FILE);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    JsonValue mine;
    JsonError error;
    ASSERT_TRUE(ReadJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), mine, error))
        << "line " << error.line << ": " << error.message;
    std::string where;
    EXPECT_TRUE(same(mine, QJsonDocument::fromJson(bytes).object(), where)) << "differs at " << where;
    // What the loader asks of it: a panel, its title in one language, a number.
    const JsonValue& first = mine.at("panels").items.at(0);
    EXPECT_GT(first.intOf("resource", 0), 0);
    EXPECT_EQ(first.intOf("no such key", -7), -7);
}

TEST(JsonReader, DecodesEscapesToUtf8) {
    JsonValue v;
    JsonError error;
    ASSERT_TRUE(ReadJson(R"({"a": "Circuits 1\u20139 \ud83d\udd0c \"q\" \\ \/ \n", "b": [1.5e2, -0, true, null]})", v, error))
        << error.message;
    EXPECT_EQ(v.textOf("a"), "Circuits 1\xE2\x80\x93" "9 \xF0\x9F\x94\x8C \"q\" \\ / \n");
    EXPECT_EQ(v.at("b").items.at(0).number, 150.0);
    EXPECT_TRUE(v.at("b").items.at(2).boolean);
    EXPECT_EQ(v.at("b").items.at(3).type, JsonValue::Type::Null);
}

TEST(JsonReader, RefusesWhatIsNotJsonAndSaysWhere) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"", 1},
        {"{\"a\": 1,}", 1},
        {"{\"a\" 1}", 1},
        {"[1, 2", 1},
        {"{\n\"a\": tru}", 2},
        {"\"unterminated", 1},
        {"\"bad \\x escape\"", 1},
        {"\"\\ud83d alone\"", 1},
        {"01", 1},
        {"1.", 1},
        {"{} {}", 1},
        {"\"tab\there\"", 1},
    };
    for (const Case& c : cases) {
        JsonValue v;
        JsonError error;
        EXPECT_FALSE(ReadJson(c.text, v, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_FALSE(error.message.empty()) << c.text;
    }
    JsonValue v;
    JsonError error;
    EXPECT_FALSE(ReadJson("[[[[1]]]]", v, error, 3));  // nested beyond the limit
    EXPECT_TRUE(ReadJson("[[[[1]]]]", v, error, 4));
}

}  // namespace
