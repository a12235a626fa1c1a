// vorne-report run as a process on the handmade ERP fixture, with its account in a settings
// file (mode 0600) as a deployment has it. The rows it writes are read back (CSV with
// python's csv module, XLSX with python3-openpyxl) and compared with the rows of the report
// query, assembled and bound by ParametrosRelatorio for the same filters and day.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include "platform/core/value.h"
#include "platform/report_engine/archive.h"
#include "report/ParametrosRelatorio.h"
#include "report/export/rows.h"
#include "tests/support/erp_fixture.h"
#include "tests/support/smtp_server.h"

namespace {

namespace ex = vorne::report_export;
using P = ParametrosRelatorio;

// Prints a table file as JSON: {"rows": [[...], ...], "freeze": ..., "filter": ...}.
const char *const kReader = R"(
import csv, json, sys
path, kind = sys.argv[1], sys.argv[2]
out = {}
if kind == "xlsx":
    import openpyxl
    ws = openpyxl.load_workbook(path).active
    out["rows"] = [list(r) for r in ws.iter_rows(values_only=True)]
    out["freeze"] = ws.freeze_panes
    out["filter"] = ws.auto_filter.ref
else:
    with open(path, newline="", encoding="utf-8-sig") as f:
        out["rows"] = [r for r in csv.reader(f, delimiter=sys.argv[3])]
print(json.dumps(out))
)";

// A status of -1 stands for a run that crashed or did not end in time. The program's own codes are
// not negative, so every comparison with an expected status fails in that case.
struct Result {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The ERP folder and the connection for the expected rows are made once for the suite and shared
// through the static members. Settings and output files live in m_dir, which is new for each test
// because gtest builds a fresh fixture object every time, so no test sees another's files.
class VorneReport : public ::testing::Test {
protected:
    // The order matters: the folder has to be filled before logOn can open it, and the session
    // needs its company before expectedRows runs the report query. Queries find the connection by
    // its name, "Esperado". release() hands ownership to s_db, which TearDownTestSuite deletes.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_folder = s_dir->filePath(QStringLiteral("erp"));
        erptest::createFixture(s_folder);
        // The expected rows: the report query on a connection of the test's own, as the
        // program's session is (role, company 1).
        s_db = erptest::logOn(QStringLiteral("Esperado"), s_folder).release();
        vorne::db::Query q(QStringLiteral("Esperado"));
        q.setText(QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(1); END;"));
        q.execute();
    }
    static void TearDownTestSuite()
    {
        // The connection is deleted before the folder it works on, because the destructor of
        // QTemporaryDir removes the folder from disk.
        delete s_db;
        s_db = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }
    // Each test starts with settings that have no [Mail] section. A test that sends mail calls
    // writeSettings again, which replaces the whole file.
    void SetUp() override { writeSettings(); }

    // The deployment settings: the fixture's account as [Connection], and [Mail] when given.
    void writeSettings(const QString &mail = QString())
    {
        QFile f(settings());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The mode is narrowed while the file is still empty, so the passwords are never on disk
        // under wider permissions.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // The single arg call with four values fills all places in one pass, so a "%1" inside a
        // value is not replaced again. The mail text is appended afterwards and is not searched
        // for places at all.
        const QString text = QStringLiteral("[Connection]\nServerName=\"%1\"\nUserName=%2\nPassword=\"%3\"\nRolePassword=%4\n")
                                 .arg(s_folder, erptest::kAna, erptest::kAnaPassword, erptest::kRolePassword)
                             + mail;
        f.write(text.toUtf8());
    }
    QString settings() const { return m_dir.filePath(QStringLiteral("vorne.ini")); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Runs the program; `server`, when given, is drained while it runs.
    Result run(const QStringList &args, testsupport::SmtpServer *server = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORNE_SETTINGS"), settings());
        // Passwords set in the environment of whoever starts the tests are taken out, so the
        // program cannot receive them and the account has to come from the settings file.
        env.remove(QStringLiteral("VORNE_PASSWORD"));
        env.remove(QStringLiteral("VORNE_ROLE_PASSWORD"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VORNE_REPORT_PROGRAM), args);
        Result r;
        QElapsedTimer waited;
        waited.start();
        // Without a server this is one wait of up to 120 s, and the loop ends if it fails. With a
        // server the wait is cut into slices of 50 ms with a drain between them, and the elapsed
        // time keeps the total near the same 120 s. waitForFinished also returns false when the
        // process is not running, hence the check of the state.
        while (!p.waitForFinished(server ? 50 : 120000)) {
            if (!server || p.state() == QProcess::NotRunning || waited.elapsed() > 120000)
                break;
            server->drain();
        }
        // A program still running after the time limit gives the default Result with status -1.
        // The destructor of QProcess then kills it.
        if (p.state() != QProcess::NotRunning)
            return r;
        // exitCode() means nothing after a crash, so a crash is mapped to -1.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    // The file read back: a row of cells per line, the header first.
    static QJsonObject readTable(const QString &path, const QString &kind, const QString &separator = QStringLiteral(";"))
    {
        QProcess p;
        // The script receives the path, the kind and the separator as sys.argv[1] to [3]. The
        // separator is passed for a workbook too, where the script does not look at it.
        p.start(QStringLiteral(VORNE_PYTHON3), {QStringLiteral("-c"), QString::fromLatin1(kReader), path, kind, separator});
        p.waitForFinished(60000);
        // ASSERT needs a void function, so a failing reader is only recorded here. Its output then
        // parses to an empty object, and compare stops at its check of the row count.
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }

    // The report query's rows for these parameters today (the day the program reports on).
    static std::vector<std::vector<QVariant>> expectedRows(P p, bool suggest)
    {
        // The parameters are passed by value, so setting both dates here does not change the
        // caller's copy.
        p.dataFinal = QDate::currentDate();
        p.dataBase = QDate::currentDate();
        vorne::db::Query q(QStringLiteral("Esperado"));
        q.setText(p.textoSql());
        p.bind(q);
        q.open();
        // The same reader class that feeds the exporters turns the query into rows. With `suggest`
        // it adds the purchase suggestion as a further column, which the SQL text does not depend
        // on.
        ex::QueryRows rows(q, suggest);
        std::vector<std::vector<QVariant>> all;
        std::vector<QVariant> values;
        while (rows.next(values))
            all.push_back(values);
        // `values` is reused for each row, and push_back stores a copy of it, so earlier rows are
        // not overwritten.
        return all;
    }

    // Compares what a file holds with the query's rows, cell by cell. `decimalComma`: CSV
    // figures of the spreadsheet dialect.
    static void compare(const QJsonArray &table, const std::vector<std::vector<QVariant>> &expected, bool suggest,
                        bool decimalComma = false)
    {
        const std::vector<ex::Column> columns = ex::reportColumns(suggest);
        // One line more than the query's rows, for the header. Stopping here on a difference also
        // guarantees that table[0] and every table[r + 1] below exist.
        ASSERT_EQ(table.size(), qsizetype(expected.size() + 1));
        QStringList captions;
        for (const QJsonValue &c : table[0].toArray())
            captions << c.toString();
        QStringList wanted;
        for (const ex::Column &c : columns)
            wanted << c.caption;
        EXPECT_EQ(captions, wanted);
        for (size_t r = 0; r < expected.size(); ++r) {
            const QJsonArray row = table[qsizetype(r + 1)].toArray();
            // A short or long row ends the comparison before a cell is looked up by column number.
            ASSERT_EQ(row.size(), qsizetype(columns.size())) << "row " << r;
            for (size_t c = 0; c < columns.size(); ++c) {
                SCOPED_TRACE(QStringLiteral("row %1, %2").arg(r).arg(columns[c].caption).toStdString());
                const QVariant &want = expected[r][c];
                const QJsonValue got = row[qsizetype(c)];
                // An absent figure comes back as null from a workbook and as an empty string from
                // CSV, so both forms are accepted.
                if (erptest::isNullValue(want)) {
                    EXPECT_TRUE(got.isNull() || got.toString().isEmpty());
                } else if (columns[c].kind == ex::ColumnKind::Text) {
                    EXPECT_EQ(got.toString(), vorne::databaseText(want));
                } else {
                    // Workbook figures arrive as JSON numbers and are used directly. CSV figures
                    // arrive as strings and are parsed below: with decimalComma "1234,5" becomes
                    // "1234.5" first.
                    double value = got.toDouble();
                    if (got.isString()) {
                        QString text = got.toString();
                        if (decimalComma)
                            text.replace(QLatin1Char(','), QLatin1Char('.'));
                        bool ok = false;
                        value = text.toDouble(&ok);
                        EXPECT_TRUE(ok) << got.toString().toStdString();
                    }
                    // The tolerance is relative for large figures and absolute for small ones:
                    // 1234.5 may differ by about 1.2e-6, while 0.125 or 0 may differ by 1e-9.
                    // Without the lower bound of 1.0 an expected 0 would allow no difference at
                    // all.
                    EXPECT_NEAR(value, want.toDouble(), 1e-9 * std::max(1.0, std::abs(want.toDouble())));
                }
            }
        }
    }

    // Shared by all tests of the suite and valid only between SetUpTestSuite and
    // TearDownTestSuite.
    static QTemporaryDir *s_dir;
    static QString s_folder;
    static vorne::db::Database *s_db;
    QTemporaryDir m_dir;
};

QTemporaryDir *VorneReport::s_dir = nullptr;
QString VorneReport::s_folder;
vorne::db::Database *VorneReport::s_db = nullptr;

// One choice said twice: `args` as the command line has it and `parameters` as a change to a
// default ParametrosRelatorio. If the program maps an option to the wrong field, the two sets of
// rows differ.
struct OptionCase {
    const char *name;
    QStringList args;
    std::function<void(P &)> parameters;
    size_t minRows; // the fixture has that many rows at least for the case: the comparison bites
};

TEST_F(VorneReport, EachOptionGivesTheRowsOfTheReportQuery)
{
    // Each lambda changes only what its options change, so the defaults are compared as well. For
    // "--xyz x" it clears y and z and leaves x as it starts out. A new option needs both halves
    // here.
    const OptionCase cases[] = {
        {"defaults: minimum, every warehouse", {}, [](P &) {}, 1},
        {"both kinds", {"--kind", "ambos"}, [](P &p) { p.tipo = P::Tipo::Ambos; }, 5},
        {"maximum by name", {"--kind", "maximo", "--order", "name"},
         [](P &p) { p.tipo = P::Tipo::Maximo; p.ordem = P::Ordem::Nome; }, 1},
        {"one warehouse", {"--kind", "ambos", "--warehouse", "10"},
         [](P &p) { p.tipo = P::Tipo::Ambos; p.almoxarifado = 10; }, 2},
        {"family and group", {"--kind", "ambos", "--family", "1", "--group", "1"},
         [](P &p) { p.tipo = P::Tipo::Ambos; p.familia = 1; p.grupo = 1; }, 2},
        // Without the warehouse break the family statement runs (no warehouse column).
        {"no warehouse break", {"--kind", "ambos", "--no-break", "warehouse"},
         [](P &p) { p.tipo = P::Tipo::Ambos; p.quebraAlmoxarifado = false; }, 5},
        {"no family break", {"--kind", "ambos", "--no-break", "family", "--order", "name"},
         [](P &p) { p.tipo = P::Tipo::Ambos; p.quebraFamiliaGrupo = false; p.ordem = P::Ordem::Nome; }, 5},
        {"class X only", {"--kind", "ambos", "--xyz", "x"}, [](P &p) { p.tipo = P::Tipo::Ambos; p.y = p.z = false; }, 2},
        {"blocked materials", {"--kind", "ambos", "--blocked"},
         [](P &p) { p.tipo = P::Tipo::Ambos; p.bloqueados = true; }, 1},
        {"zero minimums left out", {"--kind", "ambos", "--ignore-zero"},
         [](P &p) { p.tipo = P::Tipo::Ambos; p.ignoraZero = true; }, 5},
        {"identification and address", {"--kind", "ambos", "--identification", "1", "--address", "101"},
         [](P &p) { p.tipo = P::Tipo::Ambos; p.identificacao = 1; p.endereco = 101; }, 1},
        {"one material", {"--kind", "ambos", "--material", "100"},
         [](P &p) { p.tipo = P::Tipo::Ambos; p.material = 100; }, 2},
        {"twelve months in months, with the suggestion",
         {"--kind", "ambos", "--months", "12", "--duration", "months", "--suggest"},
         [](P &p) { p.tipo = P::Tipo::Ambos; p.meses = 12; p.duracao = P::Duracao::Meses; }, 5},
    };
    for (const OptionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The suggestion is a column of the output and has no field in the parameters, so it is
        // read from the arguments.
        const bool suggest = c.args.contains(QStringLiteral("--suggest"));
        P p;
        c.parameters(p);
        const auto expected = expectedRows(p, suggest);
        // Checked before the program runs: an empty result would be matched by a file that holds
        // just the header.
        ASSERT_GE(expected.size(), c.minRows);
        // All cases write to the same name, so from the second one on each run also replaces an
        // existing workbook.
        const QString out = file(QStringLiteral("rows.xlsx"));
        const Result r = run(c.args + QStringList{QStringLiteral("--output"), out});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        // Not a terminal: nothing on standard error, no progress line.
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        compare(readTable(out, QStringLiteral("xlsx")).value(QStringLiteral("rows")).toArray(), expected, suggest);
    }
}

TEST_F(VorneReport, WorkbookAndBothCsvDialectsHoldTheSameRows)
{
    P p;
    p.tipo = P::Tipo::Ambos;
    // One set of expected rows serves all the formats below, which ties the files to each other as
    // well as to the query.
    const auto expected = expectedRows(p, true);
    const QStringList args = {QStringLiteral("--kind"), QStringLiteral("ambos"), QStringLiteral("--suggest")};

    const QString xlsx = file(QStringLiteral("Relatório.xlsx"));
    ASSERT_EQ(run(args + QStringList{QStringLiteral("--output"), xlsx}).status, 0);
    const QJsonObject book = readTable(xlsx, QStringLiteral("xlsx"));
    compare(book.value(QStringLiteral("rows")).toArray(), expected, true);
    EXPECT_EQ(book.value(QStringLiteral("freeze")).toString(), QStringLiteral("A2")); // the header row stays
    // The end of the filter range depends on the number of rows and columns, so just its start at
    // the first header cell is compared.
    EXPECT_TRUE(book.value(QStringLiteral("filter")).toString().startsWith(QStringLiteral("A1:")));

    // The default: ';' and decimal comma.
    const QString brasil = file(QStringLiteral("relatorio.csv"));
    ASSERT_EQ(run(args + QStringList{QStringLiteral("--output"), brasil}).status, 0);
    compare(readTable(brasil, QStringLiteral("csv"), QStringLiteral(";")).value(QStringLiteral("rows")).toArray(), expected,
            true, true);

    const QString padrao = file(QStringLiteral("padrao.txt")); // --format wins over the extension
    ASSERT_EQ(run(args + QStringList{QStringLiteral("--csv-standard"), QStringLiteral("--format"), QStringLiteral("csv"),
                                     QStringLiteral("--output"), padrao})
                  .status,
              0);
    // decimalComma stays false here, so a figure written with a decimal comma would not parse and
    // the comparison would fail.
    compare(readTable(padrao, QStringLiteral("csv"), QStringLiteral(",")).value(QStringLiteral("rows")).toArray(), expected,
            true);

    // "-": the same bytes on standard output.
    const Result r = run(args + QStringList{QStringLiteral("--output"), QStringLiteral("-")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile f(brasil);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.out, f.readAll());
}

TEST_F(VorneReport, PdfAndArchiveArePrintedWithTheWindowsLayouts)
{
    const QString pdf = file(QStringLiteral("relatorio.pdf"));
    const Result r = run({QStringLiteral("--kind"), QStringLiteral("ambos"), QStringLiteral("--warehouse"), QStringLiteral("10"),
                       QStringLiteral("--suggest"), QStringLiteral("--output"), pdf});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QProcess text;
    // The last "-" makes pdftotext print to its standard output. -layout keeps the text in its
    // place on the page, so a cell's words stay together on a line.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString t = QString::fromUtf8(text.readAllStandardOutput());
    // The header names the filter as the window's label does, the suggestion column is there,
    // and the rows are the warehouse's.
    EXPECT_TRUE(t.contains(QStringLiteral("10 - Almoxarifado Central"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Sugestão"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Parafuso sextavado M8 x 30 zincado"))) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("Porca borboleta M6"))) << t.toStdString(); // warehouse 20 only

    const QString raf = file(QStringLiteral("relatorio.raf"));
    ASSERT_EQ(run({QStringLiteral("--kind"), QStringLiteral("ambos"), QStringLiteral("--output"), raf}).status, 0);
    // The archive is loaded with the report engine's own reader. This run has no warehouse filter,
    // so the material that must be missing from the PDF above has to appear here. That shows its
    // absence there comes from the filter and not from the fixture.
    const auto doc = vorne::report::loadArchive(raf);
    ASSERT_GE(doc->pageCount(), 1);
    // The texts of all pages are gathered first because a material may fall on any page.
    // contains() on a list wants an entry equal to the whole name, unlike the substring search in
    // the PDF text.
    QStringList texts;
    for (int i = 0; i < doc->pageCount(); ++i)
        for (const auto &pt : doc->texts(i))
            texts << pt.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("Porca borboleta M6")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Parafuso sextavado M8 x 30 zincado")));
}

TEST_F(VorneReport, WindowChecksRefuseWithTheirMessage)
{
    const struct {
        QStringList args;
        QString message;
    } cases[] = {
        // ANA works for company 1 only.
        {{"--company", "2"}, QStringLiteral("Você não possui direitos para a Empresa Digitada !")},
        {{"--xyz", ""}, QStringLiteral("Você deve ao menos marcar uma das opções !")},
        {{"--address", "999"}, QStringLiteral("Endereço Almoxarifado não localizado!")},
        {{"--warehouse", "99"}, QStringLiteral("Almoxarifado 99 não localizado!")},
        // Material 102 is of family 2: the window looks it up within the family.
        {{"--family", "1", "--material", "102"}, QStringLiteral("Material 102 não localizado!")},
    };
    // One name is enough for all cases, since no refused run may create the file.
    const QString out = file(QStringLiteral("recusado.csv"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Result r = run(c.args + QStringList{QStringLiteral("--output"), out});
        // Status 3 marks a request that is well formed but refused by a check on the data or the
        // rights, as opposed to 2 for a wrong command line.
        EXPECT_EQ(r.status, 3);
        // The whole of standard error is compared, so any extra line or warning fails the test
        // too.
        EXPECT_EQ(QString::fromUtf8(r.err), QStringLiteral("vorne-report: ") + c.message + QLatin1Char('\n'));
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(VorneReport, WrongCommandLinesAreUsageErrors)
{
    const QString out = file(QStringLiteral("x.csv"));
    // Several cases sit just past something the other tests accept: 12 months work and 13 do not,
    // either break can be dropped but not both, and standard output takes CSV but not PDF. The
    // empty list fails because there is neither an output file nor a recipient; --email alone is
    // enough.
    const QStringList cases[] = {
        {"--months", "13", "--output", out},
        {"--kind", "medio", "--output", out},
        {"--company", "1.5", "--output", out}, // codes are whole numbers
        {"--group", "1", "--output", out}, // a group needs its family
        {"--no-break", "warehouse", "--no-break", "family", "--output", out},
        {"--format", "pdf", "--output", "-"},
        {"--output", file(QStringLiteral("x.doc"))},
        {"--password", "x", "--output", out},
        {},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const Result r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.startsWith("vorne-report: ")) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    // Help is a successful run: status 0, with its text on standard output instead of standard
    // error.
    const Result help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("Códigos de saída")) << help.out.toStdString();
}

TEST_F(VorneReport, EmailCarriesTheFileAsAttachment)
{
    if (!testsupport::SmtpServer::available())
        GTEST_SKIP() << "python3-aiosmtpd is not installed: no local SMTP server to send to";
    testsupport::SmtpServer server;
    // A random password cannot turn up in the program's output by chance, which the searches at
    // the end of the test depend on.
    const QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_TRUE(server.start(QStringLiteral("relatorios"), password)) << server.error().toStdString();
    // Called only after the server has started, because the port is read from it. The password is
    // a parameter so that the same section can be written with a wrong one later.
    const auto mail = [&](const QString &senha) {
        return QStringLiteral("[Mail]\nHost=127.0.0.1\nPort=%1\nSecurity=None\nUser=relatorios\nPassword=\"%2\"\n"
                              "Sender=relatorios@vorne.local\n")
            .arg(server.port())
            .arg(senha);
    };
    writeSettings(mail(password));

    const QString xlsx = file(QStringLiteral("estoque.xlsx"));
    // --email is repeated, once for each recipient, and the message must list them in the same
    // order. The server is passed along so that run() drains it while the program talks to it.
    const Result r = run({QStringLiteral("--kind"), QStringLiteral("ambos"), QStringLiteral("--output"), xlsx,
                       QStringLiteral("--email"), QStringLiteral("compras@vorne.local"), QStringLiteral("--email"),
                       QStringLiteral("ana@vorne.local")},
                           &server);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject got = server.message();
    EXPECT_EQ(got.value(QStringLiteral("to")).toArray(),
              QJsonArray({QStringLiteral("compras@vorne.local"), QStringLiteral("ana@vorne.local")}));
    EXPECT_TRUE(got.value(QStringLiteral("subject")).toString().startsWith(QStringLiteral("Relatório Estoque")));
    const QJsonArray anexos = got.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(anexos.size(), 1);
    EXPECT_EQ(anexos[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("estoque.xlsx"));
    QFile f(xlsx);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The attachment must hold the same bytes as the file on disk, not merely the same rows.
    EXPECT_EQ(QByteArray::fromBase64(anexos[0].toObject().value(QStringLiteral("data")).toString().toLatin1()), f.readAll());

    // Without --output the file is made for the message only (a PDF by default).
    ASSERT_EQ(run({QStringLiteral("--email"), QStringLiteral("compras@vorne.local")}, &server).status, 0);
    const QJsonArray pdf = server.message().value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(pdf.size(), 1);
    // A PDF file starts with the characters "%PDF", which is enough to tell the default format.
    EXPECT_TRUE(QByteArray::fromBase64(pdf[0].toObject().value(QStringLiteral("data")).toString().toLatin1()).startsWith("%PDF"));

    // A refused login: the file is written, the status says it was not sent, and no message
    // holds the password.
    const QString wrong = QStringLiteral("errada-") + password;
    writeSettings(mail(wrong));
    // The workbook of the first run is removed, so finding it afterwards proves that the refused
    // run wrote it.
    QFile::remove(xlsx);
    const Result refused =
        run({QStringLiteral("--output"), xlsx, QStringLiteral("--email"), QStringLiteral("compras@vorne.local")}, &server);
    EXPECT_EQ(refused.status, 4);
    EXPECT_TRUE(QFile::exists(xlsx));
    // Exactly one line end means that the failure is told in a single line.
    EXPECT_EQ(refused.err.count('\n'), 1) << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(wrong.toUtf8()));
    EXPECT_FALSE(refused.out.contains(wrong.toUtf8()));
}

// On a terminal the program shows its progress, and Ctrl+C (or SIGTERM from a job scheduler)
// stops it: the status says so on one line, and the file it was writing is not left behind
// nor does it replace the one there. A demo database of a few hundred pages keeps it busy
// long enough to be stopped in the middle.
TEST_F(VorneReport, ProgressOnATerminalAndStoppedBySignals)
{
    const QString demo = file(QStringLiteral("demo"));
    const QString demoSettings = file(QStringLiteral("demo.ini"));
    QProcess create;
    // The tool writes both the database and the settings file used to open it. Both signal cases
    // read the same demo, so it is built once, with up to five minutes allowed.
    create.start(QStringLiteral(VORNE_DB_PROGRAM), {QStringLiteral("create"), demo, QStringLiteral("--materials"),
                                                    QStringLiteral("3000"), QStringLiteral("--settings"), demoSettings});
    ASSERT_TRUE(create.waitForFinished(300000));
    ASSERT_EQ(create.exitCode(), 0) << create.readAllStandardError().toStdString();

    // The expected status follows the shell's convention of 128 plus the signal number: SIGINT is
    // 2 and gives 130, SIGTERM is 15 and gives 143.
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signal);
        const QString pdf = file(QStringLiteral("estoque.pdf"));
        {
            // The inner block closes the file, so its text is on disk before the program starts.
            QFile old(pdf);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("o relatório de ontem");
        }
        int master = -1, slave = -1;
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORNE_SETTINGS"), demoSettings);
        // In the sanitizer build, LeakSanitizer's scan at the end of a process stopped by a
        // signal crashed inside its own tracer ("Tracer caught signal 11"), turning the status
        // into 1. Leaks are checked by every other run of the program; memory errors still are
        // here.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        p.setProcessEnvironment(env);
        // The modifier runs in the child just before the program is executed, after QProcess has
        // set up its pipes. The terminal therefore replaces the pipe on standard error, and the
        // program finds a terminal there. Standard output stays a pipe.
        p.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
        p.start(QStringLiteral(VORNE_REPORT_PROGRAM),
                {QStringLiteral("--database"), demo, QStringLiteral("--kind"), QStringLiteral("ambos"),
                 QStringLiteral("--output"), pdf});
        // Once the program has started it has its own copy of the slave end. The test's copy is
        // closed next; while it stayed open, the master would not report the end of the terminal
        // when the program exits.
        ASSERT_TRUE(p.waitForStarted());
        ::close(slave);

        // Its terminal, read until the first pages are counted there.
        QByteArray terminal;
        // Waits up to waitMs for the first output, then takes what is already there without
        // waiting again. A read that fails or gives nothing, as happens once the program has
        // closed its end, stops the loop.
        const auto readTerminal = [&](int waitMs) {
            pollfd fd{master, POLLIN, 0};
            char buf[4096];
            while (::poll(&fd, 1, waitMs) > 0 && (fd.revents & POLLIN)) {
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n <= 0)
                    break;
                terminal.append(buf, n);
                waitMs = 0;
            }
        };
        QElapsedTimer waited;
        waited.start();
        // Ends when a page count has been shown, when the program is gone or after 120 s. The two
        // assertions that follow tell these outcomes apart.
        while (!terminal.contains("páginas") && p.state() != QProcess::NotRunning && waited.elapsed() < 120000)
            readTerminal(50);
        // The progress line starts with a carriage return, so each update is drawn over the one
        // before.
        ASSERT_TRUE(terminal.contains("\rvorne-report [")) << terminal.toStdString();
        // Needed before the kill as well: processId() is 0 for a process that has ended, and kill
        // with 0 would signal the test's own process group.
        ASSERT_NE(p.state(), QProcess::NotRunning) << "finished before it could be stopped";
        ::kill(pid_t(p.processId()), c.signal);
        ASSERT_TRUE(p.waitForFinished(60000));
        // The last message is still held in the terminal after the program has exited, so it is
        // read before the master is closed.
        readTerminal(100);
        ::close(master);

        // The program has to handle the signal and exit by itself. Dying from the signal would be
        // reported as CrashExit.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.status) << terminal.toStdString();
        // The terminal turns the line end into CR LF.
        EXPECT_TRUE(terminal.endsWith("vorne-report: relatório interrompido\r\n")) << terminal.toStdString();
        QFile kept(pdf);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("o relatório de ontem"));
        // "?*" asks for at least one more character, so the pattern skips estoque.pdf itself and
        // finds names that extend it, such as a temporary file left beside it.
        EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("estoque.pdf?*")}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

} // namespace
