// kavro-uirgen: checks the panel resource files, merges them into one
// KAVRO.uir and writes the header of panel, control and menu constants.
//
//   kavro-uirgen OUTPUT.uir OUTPUT.h INPUT.json...
//
// A fault (bad JSON, a repeated resource number or control id, one constant
// name with two values, an unknown control kind, a text that is neither a
// text nor an object of texts by language code) is reported with the file
// and the place, and the build stops.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>

namespace {

const QSet<QString> kKinds = {"command", "toggle", "ring", "numeric", "string", "text", "led",
                              "picture", "frame", "timer", "tab", "table", "chart", "textbox", "list"};
const QSet<QString> kLanguageCodes = {"es", "en", "de", "pt", "it"};

struct Generator {
    std::map<std::string, int> constants;  // name -> value, in name order
    std::map<std::string, std::string> origin;
    std::set<std::string> callbacks;
    QString file;
    bool ok = true;

    void fail(const QString& where, const QString& what) {
        std::fprintf(stderr, "%s: %s: %s\n", qPrintable(file), qPrintable(where), qPrintable(what));
        ok = false;
    }

    void constant(const QString& where, const QJsonValue& name, int value) {
        if (name.isUndefined() || name.isNull()) return;
        static const QRegularExpression ident("^[A-Za-z_][A-Za-z0-9_]*$");
        const QString n = name.toString();
        if (!ident.match(n).hasMatch()) {
            fail(where, QString("constant \"%1\" is not a C identifier").arg(n));
            return;
        }
        auto it = constants.find(n.toStdString());
        if (it != constants.end() && it->second != value) {
            fail(where, QString("constant %1 = %2 here but %3 at %4")
                            .arg(n)
                            .arg(value)
                            .arg(it->second)
                            .arg(QString::fromStdString(origin[n.toStdString()])));
            return;
        }
        constants[n.toStdString()] = value;
        origin[n.toStdString()] = (file + ": " + where).toStdString();
    }

    // A text of the resource: one text for every language, or an object of
    // texts by language code, e.g. {"es": "Cerrar", "en": "Close"}.
    void text(const QString& where, const QString& key, const QJsonValue& v) {
        if (v.isUndefined() || v.isString()) return;
        if (!v.isObject() || v.toObject().isEmpty()) {
            fail(where, QString("\"%1\" is neither a text nor an object of texts by language").arg(key));
            return;
        }
        const QJsonObject texts = v.toObject();
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (!kLanguageCodes.contains(it.key()))
                fail(where, QString("\"%1\": unknown language \"%2\" (es, en, de, pt, it)").arg(key, it.key()));
            else if (!it.value().isString())
                fail(where, QString("\"%1\": the \"%2\" text is not a text").arg(key, it.key()));
        }
    }

    void texts(const QString& where, const QJsonObject& o, std::initializer_list<const char*> keys) {
        for (const char* key : keys) text(where, key, o.value(key));
    }

    void textList(const QString& where, const QString& key, const QJsonValue& list) {
        const QJsonArray entries = list.toArray();
        for (int i = 0; i < entries.size(); ++i) text(where, QString("%1[%2]").arg(key).arg(i), entries.at(i));
    }

    void callback(const QJsonObject& o) {
        if (o.contains("callback")) callbacks.insert(o.value("callback").toString().toStdString());
    }

    void controls(const QString& where, const QJsonArray& list) {
        QSet<int> ids;
        for (int i = 0; i < list.size(); ++i) {
            const QJsonObject c = list.at(i).toObject();
            const QString here = QString("%1 control #%2").arg(where).arg(i);
            if (!c.value("id").isDouble()) {
                fail(here, "missing integer \"id\"");
                continue;
            }
            const int id = c.value("id").toInt();
            if (id <= 0) fail(here, "ids start at 1");
            if (ids.contains(id)) fail(here, QString("id %1 is used twice on this panel").arg(id));
            ids.insert(id);
            const QString kind = c.value("kind").toString();
            if (!kKinds.contains(kind)) fail(here, QString("unknown kind \"%1\"").arg(kind));
            constant(here, c.value("constant"), id);
            callback(c);
            texts(here, c, {"label", "tooltip", "on_text", "off_text"});
            if (kind == "text") text(here, "value", c.value("value"));
            textList(here, "row_labels", c.value("row_labels"));
            textList(here, "column_labels", c.value("column_labels"));
            for (const QJsonValue item : c.value("items").toArray())
                text(here, "items label", item.toObject().value("label"));
            for (const QJsonValue page : c.value("pages").toArray())
                text(here, "pages label", page.toObject().value("label"));
            if (kind == "tab") {
                const QJsonArray pages = c.value("pages").toArray();
                if (pages.isEmpty()) fail(here, "a tab control needs \"pages\"");
                for (int p = 0; p < pages.size(); ++p)
                    controls(QString("%1 page %2").arg(here).arg(p), pages.at(p).toObject().value("controls").toArray());
            }
            if (kind == "ring" && !c.value("items").isArray()) fail(here, "a ring needs \"items\"");
            if (kind == "table" && (c.value("rows").toInt() < 1 || c.value("columns").toInt() < 1))
                fail(here, "a table needs \"rows\" and \"columns\"");
        }
    }

    void menuItems(const QString& where, const QJsonArray& items, QSet<int>& ids) {
        for (int i = 0; i < items.size(); ++i) {
            const QJsonObject m = items.at(i).toObject();
            const QString here = QString("%1 item #%2").arg(where).arg(i);
            const int id = m.value("id").toInt();
            if (id <= 0) fail(here, "missing positive \"id\"");
            if (ids.contains(id)) fail(here, QString("menu id %1 is used twice").arg(id));
            ids.insert(id);
            constant(here, m.value("constant"), id);
            callback(m);
            text(here, "label", m.value("label"));
            if (m.contains("items")) menuItems(here, m.value("items").toArray(), ids);
        }
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: kavro-uirgen OUTPUT.uir OUTPUT.h INPUT.json...\n");
        return 2;
    }
    Generator gen;
    QJsonArray merged;
    QSet<int> resources;
    for (int a = 3; a < argc; ++a) {
        gen.file = QString::fromLocal8Bit(argv[a]);
        QFile in(gen.file);
        if (!in.open(QIODevice::ReadOnly)) {
            gen.fail("file", "cannot be read");
            continue;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &error);
        if (doc.isNull()) {
            gen.fail(QString("offset %1").arg(error.offset), error.errorString());
            continue;
        }
        const QJsonArray panels = doc.object().value("panels").toArray();
        for (int i = 0; i < panels.size(); ++i) {
            const QJsonObject p = panels.at(i).toObject();
            const QString here = QString("panel #%1 (%2)").arg(i).arg(p.value("constant").toString());
            const int resource = p.value("resource").toInt();
            if (resource <= 0) gen.fail(here, "missing positive \"resource\"");
            if (resources.contains(resource)) gen.fail(here, QString("resource %1 is defined twice").arg(resource));
            resources.insert(resource);
            gen.constant(here, p.value("constant"), resource);
            gen.callback(p);
            gen.text(here, "title", p.value("title"));
            gen.controls(here, p.value("controls").toArray());
            if (p.contains("menubar")) {
                const QJsonObject bar = p.value("menubar").toObject();
                gen.constant(here + " menubar", bar.value("constant"), 1);
                QSet<int> ids;
                gen.menuItems(here + " menubar", bar.value("items").toArray(), ids);
            }
            merged.append(p);
        }
    }
    if (!gen.ok) return 1;

    QJsonObject root;
    root.insert("format", "KAVRO panels 1");
    root.insert("panels", merged);
    QSaveFile uir(QString::fromLocal8Bit(argv[1]));
    if (!uir.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
        return 1;
    }
    uir.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!uir.commit()) return 1;

    QByteArray h;
    h += "// Generated by kavro-uirgen from the panel resource file. Do not edit.\n";
    h += "#pragma once\n\n";
    for (const auto& [name, value] : gen.constants)
        h += "#define " + QByteArray::fromStdString(name) + " " + QByteArray::number(value) + "\n";
    h += "\n// Every callback name the resource file binds.\n";
    h += "inline constexpr const char* const KAVRO_UIR_CALLBACKS[] = {\n";
    for (const auto& name : gen.callbacks) h += "    \"" + QByteArray::fromStdString(name) + "\",\n";
    if (gen.callbacks.empty()) h += "    nullptr,\n";
    h += "};\n";
    // Rewrite the header only when it changes, so an edit of a layout does
    // not rebuild every file that includes it.
    QFile old(QString::fromLocal8Bit(argv[2]));
    if (old.open(QIODevice::ReadOnly) && old.readAll() == h) return 0;
    old.close();
    QSaveFile header(QString::fromLocal8Bit(argv[2]));
    if (!header.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
        return 1;
    }
    header.write(h);
    return header.commit() ? 0 : 1;
}
