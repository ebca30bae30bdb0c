// What "tessel check" and "tessel build" are made of.
#include "building/BuildRun.h"
#include "process/Interruption.h"
#include "checking/ProblemFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <set>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A problem in the second of two files, of a case that begins in the first.
ShownProblem shownProblem(const tessel::DataDictionary& dictionary)
{
    tessel::DataProblem problem;
    problem.kind = tessel::ProblemKind::DuplicateCase;
    problem.file = 1;
    problem.line = 5'000'000'000;
    problem.caseKey = "=01,\"x\"";
    problem.otherFile = 0;
    problem.otherLine = 7;
    tessel::SourceFile first;
    first.path = "first.dat";
    tessel::SourceFile second;
    second.path = "second.dat";
    return { problem, dictionary, { first, second } };
}

} // namespace

class tst_BuildParts : public QObject {
    Q_OBJECT

private slots:
    void init();
    void kindsOfProblems();
    void shownProblems();
    void problemsAsCsv();
    void problemsAsJson();
    void unfinishedProblemsLeaveNothing();
    void dataInputs_data();
    void dataInputs();
    void targetsWithoutPasswords();
    void interruption();
    void interruptionLeavesWhatIsIgnored();

private:
    QString path(const QString& name) const
    {
        return m_folder->filePath(name);
    }

    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_BuildParts::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
}

void tst_BuildParts::kindsOfProblems()
{
    std::set<QString> texts;
    std::set<QString> names;
    for (int kind = 0; kind < tessel::ProblemKindCount; ++kind) {
        texts.insert(describeKind(tessel::ProblemKind(kind)));
        names.insert(tessel::problemKindName(tessel::ProblemKind(kind)));
    }
    QCOMPARE(int(texts.size()), int(tessel::ProblemKindCount));
    QCOMPARE(int(names.size()), int(tessel::ProblemKindCount));
}

void tst_BuildParts::shownProblems()
{
    const tessel::DataDictionary dictionary;
    const ShownProblem shown = shownProblem(dictionary);
    QCOMPARE(shown.file, QString("second.dat"));
    QCOMPARE(shown.otherFile, QString("first.dat"));
    QVERIFY(shown.record.isNull());
    const QJsonObject json = QJsonDocument::fromJson(shown.json()).object();
    QCOMPARE(json["line"].toDouble(), 5e9);
    QCOMPARE(json["firstLine"].toInt(), 7);
    QVERIFY(json["variable"].isNull());

    tessel::DataProblem nowhere;
    nowhere.file = -1;
    const QJsonObject bare =
        QJsonDocument::fromJson(ShownProblem(nowhere, dictionary, {}).json()).object();
    QVERIFY(bare["line"].isNull());
    QVERIFY(bare["firstFile"].isNull());
    QVERIFY(bare["case"].isNull());
}

void tst_BuildParts::problemsAsCsv()
{
    const tessel::DataDictionary dictionary;
    for (const bool forSpreadsheet : { false, true }) {
        ProblemFile file(path("problems.CSV"), forSpreadsheet);
        file.add(shownProblem(dictionary));
        QVERIFY(file.finish());
        const QByteArray text = readFile(path("problems.CSV"));
        QVERIFY2(text.contains("second.dat,5000000000,"), text.constData());
        QVERIFY2(text.contains("01,\"\"x\"\""), text.constData());
        QVERIFY2(text.contains(",first.dat,7"), text.constData());
        QCOMPARE(text.contains(",\"=01"), !forSpreadsheet);
    }
}

void tst_BuildParts::problemsAsJson()
{
    const tessel::DataDictionary dictionary;
    {
        ProblemFile none(path("problems.json"), false);
        QVERIFY(none.finish());
    }
    QVERIFY(QJsonDocument::fromJson(readFile(path("problems.json")))["problems"].isArray());
    ProblemFile file(path("problems.json"), false);
    for (int i = 0; i < 3; ++i)
        file.add(shownProblem(dictionary));
    QVERIFY(file.finish());
    const QJsonDocument json = QJsonDocument::fromJson(readFile(path("problems.json")));
    QCOMPARE(json["problems"].toArray().size(), 3);
    QCOMPARE(json["problems"][2]["case"].toString(), QString("=01,\"x\""));
}

void tst_BuildParts::unfinishedProblemsLeaveNothing()
{
    for (const char* name : { "problems.csv", "problems.json" }) {
        ProblemFile file(path(name), false);
        file.add(shownProblem(tessel::DataDictionary()));
    }
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(ProblemFile::isName("a.b.Json"));
    QVERIFY(!ProblemFile::isName("json"));
    QVERIFY(!ProblemFile::isName("a.csv.gz"));
}

void tst_BuildParts::dataInputs_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("data");
    QTest::addColumn<QString>("dictionary");
    QTest::addColumn<QString>("mistake");
    const QString census = QStringLiteral(TESSEL_EXAMPLES "/census.dcf");
    const QString rows = QStringLiteral(TESSEL_EXAMPLES "/person.sav");
    const QString db = QStringLiteral(TESSEL_TEST_DATA "/basic.csdb");
    QTest::newRow("text") << census << QStringList { "a.dat", "-" } << QString() << QString();
    QTest::newRow("rows") << rows << QStringList() << QString() << QString();
    QTest::newRow("database and dictionary") << db << QStringList() << census << QString();
    QTest::newRow("no data") << census << QStringList() << QString() << "no data file given";
    QTest::newRow("nothing there")
        << census + ".missing" << QStringList() << QString() << QString();
    QTest::newRow("dictionary of text")
        << census << QStringList { "a.dat" } << census << "--dictionary is for a CSPro DB";
    QTest::newRow("data beside rows")
        << rows << QStringList { "a.dat" } << QString() << "give it alone";
    QTest::newRow("standard input first")
        << "-" << QStringList { "a.dat" } << QString() << "cannot be standard input";
    QTest::newRow("standard input twice")
        << census << QStringList { "-", "a.dat", "-" } << QString() << "only once";
    QTest::newRow("rows as data") << census << QStringList { "a.dat", rows } << QString()
                                  << "give it alone";
}

void tst_BuildParts::dataInputs()
{
    QFETCH(QString, mistake);
    QFETCH(QString, first);
    QFETCH(QStringList, data);
    QFETCH(QString, dictionary);
    DataInput input;
    input.first = first;
    input.data = data;
    input.dictionary = dictionary;
    const QString found = checkDataInput(input);
    QCOMPARE(found.isNull(), mistake.isEmpty());
    QVERIFY2(found.contains(mistake), qPrintable(found));
}

void tst_BuildParts::targetsWithoutPasswords()
{
    BuildSettings settings;
    settings.target = "census.sqlite";
    QCOMPARE(targetName(settings), QString("census.sqlite"));
    for (const char* target : { "postgresql://ana:s3cret@host/census",
             "postgresql://host/census?user=ana&password=s3cret" }) {
        settings.target = target;
        QVERIFY2(!targetName(settings).contains("s3cret"), qPrintable(targetName(settings)));
        QVERIFY(targetName(settings).contains("census"));
    }
}

void tst_BuildParts::interruption()
{
    {
        const Interruption interruption;
        QVERIFY(!Interruption::isWanted());
        std::raise(SIGTERM);
        QVERIFY(Interruption::isWanted());
    }
    const Interruption next;
    QVERIFY(!Interruption::isWanted());
    std::raise(SIGINT);
    QVERIFY(Interruption::isWanted());
}

void tst_BuildParts::interruptionLeavesWhatIsIgnored()
{
    const auto before = std::signal(SIGHUP, SIG_IGN);
    {
        const Interruption interruption;
        std::raise(SIGHUP);
        QVERIFY(!Interruption::isWanted());
    }
    QVERIFY(std::signal(SIGHUP, before) == SIG_IGN);
}

QTEST_APPLESS_MAIN(tst_BuildParts)

#include "tst_BuildParts.moc"
