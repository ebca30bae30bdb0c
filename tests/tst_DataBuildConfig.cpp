#include <tessel_data/BuildConfig.h>

#include <QtTest>

using namespace tessel;

namespace {

QByteArray withSettings(const QByteArray& settings)
{
    return "{ \"tessel_build\": 1" + (settings.isEmpty() ? QByteArray() : ",\n " + settings) + " }";
}

DataDictionary oneRecord()
{
    DataDictionary dictionary;
    DataRecord record;
    record.name = QStringLiteral("PERSON");
    record.typeCode = QStringLiteral("P");
    dictionary.records.push_back(record);
    return dictionary;
}

} // namespace

class tst_DataBuildConfig : public QObject {
    Q_OBJECT

private slots:
    void empty();
    void records();
    void there_and_back();
    void targets_data();
    void targets();
    void passwords_data();
    void passwords();
    void mistakes_data();
    void mistakes();
};

void tst_DataBuildConfig::empty()
{
    BuildConfig config;
    QVERIFY(config.selection().isAll());
    QVERIFY(config.readJson(withSettings("")).isNull());
    QVERIFY(config.selection().isAll());
    QCOMPARE(config.seed, 1U);
    QVERIFY(config.target().isEmpty());
}

// What hosts find in the library's records.
void tst_DataBuildConfig::records()
{
    DataSelection selection;
    selection.records = { { QStringLiteral("PERSON"), false, { "SEX", "AGE" } } };
    selection.where = QStringLiteral("PLACE=1..2");
    selection.sample = 0.25;
    selection.seed = 9;
    BuildConfig config;
    config.setSelection(selection, oneRecord());
    QCOMPARE(config.config().getDataBase()->getFilter(), QStringLiteral("PLACE=1..2"));
    QCOMPARE(config.config().getEntities()->size(), 1);
    const ConfigEntities& entity = *config.config().getEntities()->first();
    QCOMPARE(entity.getName(), QStringLiteral("PERSON"));
    QCOMPARE(entity.getRecType(), QStringLiteral("P"));
    QVERIFY(!entity.getAllVariables());
    QCOMPARE(*entity.getVariables(), (QStringList { "SEX", "AGE" }));
    QVERIFY(config.split().getOptionSampling());
    QVERIFY(!config.split().getRadioOutEveryX());
    QCOMPARE(config.split().getFactor(), 0.25);
    QCOMPARE(config.seed, 9U);
    selection.sample = 0;
    selection.every = 5;
    config.setSelection(selection, oneRecord());
    QCOMPARE(config.config().getEntities()->size(), 1);
    QVERIFY(config.split().getRadioOutEveryX());
    QCOMPARE(config.split().getFactor(), 5.0);
    QCOMPARE(config.selection().every, 5LL);
    QCOMPARE(config.selection().sample, 0.0);
}

void tst_DataBuildConfig::there_and_back()
{
    DataSelection selection;
    selection.records = { { QStringLiteral("PERSON"), false, { "SEX" } },
        { QStringLiteral("H\u00d6USE"), true, {} } };
    selection.where = QStringLiteral("NAME=\"a, \"\"b\"\" and c\"");
    selection.sample = 0.1;
    selection.seed = 4294967295U;
    BuildConfig config;
    config.setSelection(selection, oneRecord());
    config.setTarget(QStringLiteral("/data/x.sqlite"));
    config.config().getDataBase()->setSourceFile(QStringLiteral("a.dcf"));
    config.data = QStringList { "a.dat", "b c.dat" };
    config.dictionary = QStringLiteral("other.dcf");
    config.dataEncoding = QStringLiteral("utf-8");
    config.schema = QStringLiteral("north");
    config.repeats = QStringLiteral("tables");
    config.language = QStringLiteral("FR");
    config.encoding = QStringLiteral("ISO-8859-7");
    config.hasAllLanguages = true;
    QVERIFY(!config.json(false).contains("conversion"));
    config.conversion = { QStringLiteral("csv"), QStringLiteral("out"), true, true, true, true };
    for (const bool isIndented : { false, true }) {
        BuildConfig read;
        QCOMPARE(read.readJson(config.json(isIndented)), QString());
        QCOMPARE(read.json(false), config.json(false));
        const DataSelection found = read.selection();
        QCOMPARE(found.where, selection.where);
        QCOMPARE(found.sample, 0.1);
        QCOMPARE(found.seed, 4294967295U);
        QCOMPARE(found.records.size(), 2);
        QCOMPARE(found.records.at(0).variables, QStringList { "SEX" });
        QVERIFY(found.records.at(1).hasAllVariables);
        QCOMPARE(read.target(), QStringLiteral("/data/x.sqlite"));
        QCOMPARE(read.data, config.data);
        QCOMPARE(read.dataEncoding, QStringLiteral("utf-8"));
        QCOMPARE(read.schema, QStringLiteral("north"));
        QCOMPARE(read.encoding, QStringLiteral("ISO-8859-7"));
        QVERIFY(read.hasAllLanguages);
        QCOMPARE(read.conversion.folder, QStringLiteral("out"));
    }
}

void tst_DataBuildConfig::targets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("name") << "x.sqlite"
                          << ""
                          << "x.sqlite";
    QTest::newRow("folder") << "a/b/x.sqlite"
                            << "a/b"
                            << "x.sqlite";
    QTest::newRow("root") << "/x.sqlite"
                          << "/"
                          << "x.sqlite";
    QTest::newRow("none") << ""
                          << ""
                          << "";
    QTest::newRow("address") << "postgresql:///survey"
                             << ""
                             << "postgresql:///survey";
}

void tst_DataBuildConfig::targets()
{
    QFETCH(QString, target);
    BuildConfig config;
    config.setTarget(target);
    QTEST(config.config().getDataBase()->getFolder(), "folder");
    QTEST(config.config().getDataBase()->getName(), "name");
    QCOMPARE(config.target(), target);
}

void tst_DataBuildConfig::passwords_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("kept");
    QTest::newRow("user") << "postgresql://ann:secret@host:5432/d"
                          << "postgresql://ann@host:5432/d";
    QTest::newRow("query") << "postgresql://host/d?password=secret&sslmode=require"
                           << "postgresql://host/d?sslmode=require";
    QTest::newRow("alone") << "postgresql://host/d?password=secret"
                           << "postgresql://host/d";
    QTest::newRow("socket") << "postgresql:///d?host=/run/x&user=ann"
                            << "postgresql://ann@/d?host=/run/x";
    QTest::newRow("part of a password") << "postgresql://ann:a@secret@host/d"
                                        << "postgresql://";
    QTest::newRow("no port") << "postgresql://ann:secret/d"
                             << "postgresql://";
    QTest::newRow("encoded") << "postgresql://ann:a%40secret@host/d"
                             << "postgresql://ann@host/d";
    QTest::newRow("of a key") << "postgresql://host/d?sslpassword=secret&sslmode=require"
                              << "postgresql://host/d?sslmode=require";
    QTest::newRow("address of numbers") << "postgresql://ann:secret@[::1]:5432/d"
                                        << "postgresql://ann@[::1]:5432/d";
    QTest::newRow("unreadable") << "postgresql://ann:secret@[bad/d"
                                << "postgresql://";
}

void tst_DataBuildConfig::passwords()
{
    QFETCH(QString, address);
    BuildConfig config;
    config.setTarget(address);
    QTEST(config.target(), "kept");
    QVERIFY(!config.json(true).contains("secret"));
}

void tst_DataBuildConfig::mistakes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("mistake");
    const auto row = [](const char* name, const QByteArray& settings, const char* mistake) {
        QTest::newRow(name) << withSettings(settings)
                            << QStringLiteral("cannot be used: ") + QLatin1String(mistake);
    };
    QTest::newRow("no JSON") << QByteArray("{\n\"a\": 1\n \"b\"}")
                             << "is no JSON: unterminated object in line 3";
    QTest::newRow("no settings") << QByteArray("{}")
                                 << "holds no settings of a build: 'tessel_build' is missing";
    QTest::newRow("list") << QByteArray("[]")
                          << "holds no settings of a build: 'tessel_build' is missing";
    QTest::newRow("version") << QByteArray("{\"tessel_build\": 2}")
                             << "holds settings of another version; this program reads version 1";
    row("unknown", "\"sead\": 3", "there is no setting 'sead'; did you mean seed?");
    row("inner", "\"dataBase\": {\"nam\": \"x\"}",
        "there is no setting 'dataBase.nam'; did you mean name?");
    row("entity", "\"entities\": [{\"name\": \"A\"}, {\"name\": \"B\", \"vars\": []}]",
        "there is no setting 'entities[1].vars'; there are name, recType, allVariables, variables");
    row("no name", "\"entities\": [{}]", "'entities[0].name' is missing");
    row("text", "\"language\": 3", "'language' takes a text");
    row("flag", "\"allLanguages\": \"yes\"", "'allLanguages' takes true or false");
    row("encoding", "\"dataEncoding\": \"latin1\"",
        "'dataEncoding' takes utf-8 or windows-1252, not 'latin1'");
    row("texts", "\"data\": [1]", "'data' takes a list of texts");
    row("list of texts", "\"data\": \"x\"", "'data' takes a list of texts");
    row("object", "\"split\": []", "'split' takes an object");
    row("objects", "\"entities\": [\"A\"]", "'entities[0]' takes an object");
    row("seed", "\"seed\": 1.5", "'seed' takes a whole number from 0 to 4294967295");
    row("negative", "\"seed\": -1", "'seed' takes a whole number from 0 to 4294967295");
    row("type", "\"dataBase\": {\"generationType\": \"x\"}",
        "'dataBase.generationType' takes sqlite or postgresql, not 'x'");
    row("format", "\"conversion\": {\"format\": \"sas\"}",
        "'conversion.format' takes stata or spss or csv, not 'sas'");
    row("no format", "\"conversion\": {}", "'conversion.format' is missing");
    row("missing", "\"conversion\": {\"format\": \"spss\", \"missing\": \"x\"}",
        "'conversion.missing' takes kind or code, not 'x'");
    const char* const factor = "'split.factor' takes a share above 0 and up to 1 or, with "
                               "radioOutEveryX, a whole number from 1 on";
    row("share", "\"split\": {\"optionSampling\": true, \"factor\": 2}", factor);
    row("no share", "\"split\": {\"optionSampling\": true}", factor);
    row("every", "\"split\": {\"optionSampling\": true, \"radioOutEveryX\": true, \"factor\": 1.5}",
        factor);
}

void tst_DataBuildConfig::mistakes()
{
    QFETCH(QByteArray, json);
    BuildConfig config;
    QTEST(config.readJson(json), "mistake");
}

QTEST_APPLESS_MAIN(tst_DataBuildConfig)
#include "tst_DataBuildConfig.moc"
