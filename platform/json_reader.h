// A small reader of JSON text (RFC 8259) into a tree of values, without any
// toolkit: the panel loader of the native Windows interface reads
// "KAVRO.uir" with it. Strings are kept as UTF-8 (\u escapes, surrogate pairs
// included, are decoded); numbers as double. Object members keep their order;
// a key given twice is found at its first place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonMember;

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;                                        // String
    std::vector<JsonValue> items;                            // Array
    std::vector<JsonMember> members;                         // Object

    bool isNumber() const { return type == Type::Number; }
    bool isString() const { return type == Type::String; }
    bool isArray() const { return type == Type::Array; }
    bool isObject() const { return type == Type::Object; }
    // The member of that name, or nullptr (also when this is not an object).
    const JsonValue* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    // A member as int / double / bool / text, or the fallback when it is
    // missing or of another type.
    int intOf(std::string_view key, int fallback) const;
    double numberOf(std::string_view key, double fallback) const;
    bool boolOf(std::string_view key, bool fallback) const;
    std::string textOf(std::string_view key, const std::string& fallback = {}) const;
    // A member that is an array or object; an empty value when missing.
    const JsonValue& at(std::string_view key) const;
};

// An object's member: its key, then its value.
struct JsonMember {
    JsonMember() = default;
    JsonMember(std::string key, JsonValue value) : first(std::move(key)), second(std::move(value)) {}
    std::string first;
    JsonValue second;
};

struct JsonError {
    std::size_t offset = 0;  // bytes from the start where reading stopped
    int line = 1;            // its line, from 1
    std::string message;
};

// Reads the whole text as one value; false with `error` set when the text is
// not JSON, nests deeper than `maxDepth` or has trailing text.
bool ReadJson(std::string_view text, JsonValue& out, JsonError& error, int maxDepth = 64);
