// vorne-report: the stock minimum/maximum report from the command line, for jobs started by
// cron. It is the report window itself, never shown: its filters are set from the options,
// its exit checks and its run (TF_Rel_Estoque_Novo::PrepararRelatorio) do what they do for a
// person, and the result goes to a PDF file, a report archive, an XLSX workbook or a CSV
// file, and by e-mail when asked. The window's messages, which a person would see in a box,
// go to standard error instead.
//
// Widgets need a QApplication: it runs on the offscreen platform, so no display is needed
// (the PDF pages are measured with the same fonts as on the screen).

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>

#include <limits>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/signals.h"
#include "platform/core/value.h"
#include "platform/data_access/database.h"
#include "platform/data_access/query.h"
#include "platform/mail/smtp.h"
#include "platform/report_engine/archive.h"
#include "platform/report_engine/generator.h"
#include "platform/report_engine/output.h"
#include "platform/report_engine/report.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/radiogroup.h"
#include "report/U_Rel_Estoque_Novo.h"
#include "report/cli/connection.h"
#include "report/export/csv.h"
#include "report/export/rows.h"
#include "report/export/xlsx.h"

namespace {

// Exit statuses, as --help lists them.
enum Status {
    Ok = 0,
    Failed = 1,    // the database, a file, anything else: the reason on standard error
    Usage = 2,     // a wrong command line
    Refused = 3,   // a check of the report window refused the filters (its message)
    NotSent = 4,   // the report was written, the e-mail was not sent
};

const char *const kHelp =
    "Uso: vorne-report [opções] --output ARQUIVO\n"
    "Gera o relatório de estoque mínimo/máximo sem janela, com os mesmos filtros, textos e\n"
    "layouts da janela \"Relatório Estoque\".\n"
    "\n"
    "  --database PASTA        pasta do banco ou apelido do arquivo de configuração\n"
    "                          (padrão: ServerName do grupo [Connection])\n"
    "  --kind minimo|maximo|ambos   tipo do relatório (padrão minimo)\n"
    "  --company N             empresa (padrão: todas; também a empresa da sessão e do logotipo)\n"
    "  --warehouse N           almoxarifado\n"
    "  --address N             endereço do almoxarifado\n"
    "  --family N              família\n"
    "  --group N               grupo (exige --family)\n"
    "  --identification N      identificação\n"
    "  --material N            material\n"
    "  --months 1..12          meses de consumo analisados (padrão 3)\n"
    "  --xyz CLASSES           classes XYZ listadas, letras X, Y e Z (padrão XYZ)\n"
    "  --blocked               materiais bloqueados em vez dos ativos\n"
    "  --ignore-zero           ignora materiais com mínimo ou máximo igual a zero\n"
    "  --duration days|months  unidade da duração do estoque (padrão days)\n"
    "  --order code|name       ordem dos materiais (padrão code)\n"
    "  --no-break warehouse|family  sem quebra por almoxarifado ou por família/grupo\n"
    "  --suggest               acrescenta a coluna \"Sugestão de Compra\"\n"
    "  --format pdf|xlsx|csv|archive  formato (padrão: pela extensão de --output:\n"
    "                          .pdf, .xlsx, .csv, .raf)\n"
    "  --output ARQUIVO        arquivo gerado; \"-\" escreve o CSV na saída padrão. Sem\n"
    "                          --output, só com --email (padrão pdf)\n"
    "  --csv-standard          CSV RFC 4180 (',' e ponto decimal) em vez de ';' e vírgula\n"
    "  --email ENDEREÇO        envia o arquivo como anexo (repetível), pelo servidor SMTP\n"
    "                          do grupo [Mail] do arquivo de configuração\n"
    "  --help                  mostra esta ajuda\n"
    "\n"
    "A conta do banco vem do grupo [Connection] do arquivo de configuração (VORNE_SETTINGS,\n"
    "senão vorne.ini ao lado do programa); nenhuma senha é aceita na linha de comando.\n"
    "\n"
    "Códigos de saída:\n"
    "  0  relatório gerado (e enviado, com --email)\n"
    "  1  falha: banco de dados, arquivo ou outra (o motivo na saída de erro)\n"
    "  2  linha de comando inválida\n"
    "  3  filtros recusados pela verificação da janela (direitos da empresa, código não\n"
    "     localizado, nenhuma classe XYZ)\n"
    "  4  relatório gerado, mas o e-mail não foi enviado\n"
    "  130, 143  interrompido por Ctrl+C (SIGINT) ou SIGTERM; nenhum arquivo fica pela metade\n";

struct UsageError {
    QString message;
};

struct RefusedError {
    QString message;
};

enum class Format { Pdf, Xlsx, Csv, Archive };

struct Options {
    QString database;
    ParametrosRelatorio parametros;
    bool suggest = false;
    Format format = Format::Pdf;
    QString output; // empty: a temporary file for --email
    bool csvStandard = false;
    QStringList emails;
    bool help = false;
};

double code(const QCommandLineParser &p, const QString &name)
{
    if (!p.isSet(name))
        return 0;
    const QString text = p.value(name);
    // Codes are whole numbers, as the window's code fields take them.
    const std::optional<qint64> v = vorne::wholeNumber(text, 0, std::numeric_limits<int>::max());
    if (!v)
        throw UsageError{QStringLiteral("--%1 precisa de um código numérico: %2").arg(name, text)};
    return double(*v);
}

QString choice(const QCommandLineParser &p, const QString &name, const QStringList &allowed, const QString &fallback)
{
    if (!p.isSet(name))
        return fallback;
    const QString v = p.value(name).toLower();
    if (!allowed.contains(v))
        throw UsageError{QStringLiteral("--%1 aceita %2, não \"%3\"").arg(name, allowed.join(QLatin1Char('|')), p.value(name))};
    return v;
}

Options readOptions(const QStringList &arguments)
{
    QCommandLineParser p;
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QStringList valued = {"database", "kind", "company", "warehouse", "address", "family", "group",
                                "identification", "material", "months", "xyz", "duration", "order",
                                "no-break", "format", "output", "email"};
    const QStringList flags = {"blocked", "ignore-zero", "suggest", "csv-standard", "help"};
    for (const QString &o : valued)
        p.addOption(QCommandLineOption(o, QString(), QStringLiteral("value")));
    for (const QString &o : flags)
        p.addOption(QCommandLineOption(o));
    if (!p.parse(arguments))
        throw UsageError{p.errorText()};
    if (p.isSet(QStringLiteral("help"))) {
        Options help;
        help.help = true;
        return help;
    }
    if (!p.positionalArguments().isEmpty())
        throw UsageError{QStringLiteral("argumento inesperado: %1").arg(p.positionalArguments().first())};
    for (const QString &o : valued) {
        if (o != QLatin1String("email") && p.values(o).size() > 1)
            throw UsageError{QStringLiteral("--%1 dado mais de uma vez").arg(o)};
    }

    Options o;
    o.database = p.value(QStringLiteral("database"));
    ParametrosRelatorio &r = o.parametros;
    using P = ParametrosRelatorio;
    const QString kind = choice(p, QStringLiteral("kind"), {"minimo", "maximo", "ambos"}, QStringLiteral("minimo"));
    r.tipo = kind == QLatin1String("minimo") ? P::Tipo::Minimo : kind == QLatin1String("maximo") ? P::Tipo::Maximo : P::Tipo::Ambos;
    r.empresa = code(p, QStringLiteral("company"));
    r.almoxarifado = code(p, QStringLiteral("warehouse"));
    r.endereco = code(p, QStringLiteral("address"));
    r.familia = code(p, QStringLiteral("family"));
    r.grupo = code(p, QStringLiteral("group"));
    r.identificacao = code(p, QStringLiteral("identification"));
    r.material = code(p, QStringLiteral("material"));
    if (r.grupo != 0 && r.familia == 0)
        throw UsageError{QStringLiteral("--group precisa de --family: o grupo pertence a uma família")};
    if (p.isSet(QStringLiteral("months"))) {
        const std::optional<qint64> months = vorne::wholeNumber(p.value(QStringLiteral("months")), 1, 12);
        if (!months)
            throw UsageError{QStringLiteral("--months aceita de 1 a 12, não \"%1\"").arg(p.value(QStringLiteral("months")))};
        r.meses = int(*months);
    }
    if (p.isSet(QStringLiteral("xyz"))) {
        const QString xyz = p.value(QStringLiteral("xyz")).toUpper();
        for (const QChar c : xyz)
            if (c != QLatin1Char('X') && c != QLatin1Char('Y') && c != QLatin1Char('Z'))
                throw UsageError{QStringLiteral("--xyz aceita as letras X, Y e Z, não \"%1\"").arg(p.value(QStringLiteral("xyz")))};
        // None at all is the window's own check, with its message.
        r.x = xyz.contains(QLatin1Char('X'));
        r.y = xyz.contains(QLatin1Char('Y'));
        r.z = xyz.contains(QLatin1Char('Z'));
    }
    r.bloqueados = p.isSet(QStringLiteral("blocked"));
    r.ignoraZero = p.isSet(QStringLiteral("ignore-zero"));
    r.duracao = choice(p, QStringLiteral("duration"), {"days", "months"}, QStringLiteral("days")) == QLatin1String("months")
                    ? P::Duracao::Meses
                    : P::Duracao::Dias;
    r.ordem = choice(p, QStringLiteral("order"), {"code", "name"}, QStringLiteral("code")) == QLatin1String("name")
                  ? P::Ordem::Nome
                  : P::Ordem::Codigo;
    const QString semQuebra = choice(p, QStringLiteral("no-break"), {"warehouse", "family"}, QString());
    r.quebraAlmoxarifado = semQuebra != QLatin1String("warehouse");
    r.quebraFamiliaGrupo = semQuebra != QLatin1String("family");

    o.suggest = p.isSet(QStringLiteral("suggest"));
    o.csvStandard = p.isSet(QStringLiteral("csv-standard"));
    o.emails = p.values(QStringLiteral("email"));
    o.output = p.value(QStringLiteral("output"));
    if (o.output.isEmpty() && o.emails.isEmpty())
        throw UsageError{QStringLiteral("falta --output ARQUIVO (ou --email ENDEREÇO)")};

    QString format = choice(p, QStringLiteral("format"), {"pdf", "xlsx", "csv", "archive"}, QString());
    if (format.isEmpty()) {
        const QString ext = QFileInfo(o.output).suffix().toLower();
        if (o.output == QLatin1String("-") || ext == QLatin1String("csv"))
            format = QStringLiteral("csv");
        else if (ext == QLatin1String("xlsx"))
            format = QStringLiteral("xlsx");
        else if (ext == QLatin1String("raf"))
            format = QStringLiteral("archive");
        else if (ext == QLatin1String("pdf") || o.output.isEmpty())
            format = QStringLiteral("pdf");
        else
            throw UsageError{QStringLiteral("não sei o formato de \"%1\": use --format pdf|xlsx|csv|archive").arg(o.output)};
    }
    o.format = format == QLatin1String("xlsx") ? Format::Xlsx
               : format == QLatin1String("csv") ? Format::Csv
               : format == QLatin1String("archive") ? Format::Archive
                                                     : Format::Pdf;
    if (o.output == QLatin1String("-")) {
        if (o.format != Format::Csv)
            throw UsageError{QStringLiteral("--output - (saída padrão) só com --format csv")};
        if (!o.emails.isEmpty())
            throw UsageError{QStringLiteral("--email precisa de um arquivo em --output, não da saída padrão")};
    }
    return o;
}

// ---- Ctrl+C and SIGTERM --------------------------------------------------------------------

// The signals are blocked in every thread and taken by one of their own, which may then do
// more than a handler can: it stops the statement running on the database. The work notices
// the signal at its next page or row and unwinds, so each writer drops its unfinished file. A
// second signal ends the program at once.
std::atomic<int> g_signal{0};

void watchSignals()
{
    vorne::takeSignals({SIGINT, SIGTERM}, [](int sig) {
        if (g_signal.exchange(sig) != 0)
            std::_Exit(128 + sig);
        vorne::db::interruptSignalTarget();
    });
}

void stopWhenInterrupted()
{
    if (g_signal.load() != 0)
        throw vorne::Abort();
}

// ---- Progress on a terminal ---------------------------------------------------------------

// A line on standard error redrawn in place, only when it is a terminal: a job started by cron
// gets nothing but its errors.
class Progress {
public:
    Progress() : m_on(::isatty(STDERR_FILENO) == 1) {}
    ~Progress() { done(); }
    void step(int count, const char *unit)
    {
        stopWhenInterrupted();
        if (!m_on)
            return;
        // The count is not known ahead: a block that moves along the bar shows the work goes on.
        constexpr int width = 24;
        const int at = count % (2 * width - 2);
        const int pos = at < width ? at : 2 * width - 2 - at;
        char bar[width + 1];
        for (int i = 0; i < width; ++i)
            bar[i] = i == pos ? '#' : '-';
        bar[width] = '\0';
        std::fprintf(stderr, "\rvorne-report [%s] %d %s", bar, count, unit);
        std::fflush(stderr);
        m_drawn = true;
    }
    void done()
    {
        if (m_drawn) {
            std::fprintf(stderr, "\r\033[K");
            std::fflush(stderr);
        }
        m_drawn = false;
    }

private:
    bool m_on;
    bool m_drawn = false;
};

// Rows handed on one by one, counted on the progress line.
class CountedRows : public vorne::report_export::Rows {
public:
    CountedRows(vorne::report_export::Rows &rows, Progress &progress) : m_rows(rows), m_progress(progress) {}
    const std::vector<vorne::report_export::Column> &columns() const override { return m_rows.columns(); }
    bool next(std::vector<QVariant> &values) override
    {
        stopWhenInterrupted();
        if (!m_rows.next(values))
            return false;
        if (++m_count % 64 == 1)
            m_progress.step(m_count, "linhas");
        return true;
    }

private:
    vorne::report_export::Rows &m_rows;
    Progress &m_progress;
    int m_count = 0;
};

// ---- The window's filters -------------------------------------------------------------------

// The exit check of one code field as the window runs it when the field is left. A code the
// window names with an empty label does not exist: the window then prints an empty name,
// here it is refused (a scheduled report over nothing would go unnoticed).
void checkCode(vorne::ui::NumberEdit *edit, QLabel *label, const std::function<void()> &exit,
               const QString &notFound, double value, vorne::ui::MessageBoxInterceptor &messages)
{
    edit->setValue(value);
    exit();
    if (!messages.messages().isEmpty())
        throw RefusedError{messages.messages().first().text};
    if (value != 0 && label->text().trimmed().isEmpty())
        throw RefusedError{notFound.arg(vorne::floatToStr(value))};
}

// Sets the window's controls from the parameters, running each code field's exit check in the
// order a person fills them (family before group before material: changing the family or the
// group clears the material).
void fillWindow(TF_Rel_Estoque_Novo &w, const ParametrosRelatorio &p, bool suggest,
                vorne::ui::MessageBoxInterceptor &messages)
{
    using P = ParametrosRelatorio;
    w.FormShow(&w);
    switch (p.tipo) {
    case P::Tipo::Minimo:
        w.rbMinimo->setChecked(true);
        w.rbMinimoClick(w.rbMinimo);
        break;
    case P::Tipo::Maximo:
        w.rbMaximo->setChecked(true);
        w.rbMaximoClick(w.rbMaximo);
        break;
    case P::Tipo::Ambos:
        w.rbAmbos->setChecked(true);
        w.rbAmbosClick(w.rbAmbos);
        break;
    }
    try {
        checkCode(w.Edit5, w.Label6, [&] { w.Edit5Exit(w.Edit5); }, QStringLiteral("Empresa %1 não localizada!"), p.empresa, messages);
        checkCode(w.Edit1, w.Label10, [&] { w.Edit1Exit(w.Edit1); }, QStringLiteral("Almoxarifado %1 não localizado!"),
                  p.almoxarifado, messages);
        checkCode(w.edtEndereco, w.lblEndereco, [&] { w.edtEnderecoExit(w.edtEndereco); },
                  QStringLiteral("Endereço Almoxarifado %1 não localizado!"), p.endereco, messages);
        checkCode(w.Edit2, w.Label11, [&] { w.Edit2Exit(w.Edit2); }, QStringLiteral("Família %1 não localizada!"), p.familia,
                  messages);
        checkCode(w.Edit3, w.Label12, [&] { w.Edit3Exit(w.Edit3); }, QStringLiteral("Grupo %1 não localizado!"), p.grupo, messages);
        checkCode(w.Edit4, w.Label3, [&] { w.Edit4Exit(w.Edit4); }, QStringLiteral("Identificação %1 não localizada!"),
                  p.identificacao, messages);
        checkCode(w.edtMaterial, w.lblNomeMaterial, [&] { w.edtMaterialExit(w.edtMaterial); },
                  QStringLiteral("Material %1 não localizado!"), p.material, messages);
    } catch (const vorne::Abort &) {
        // An exit check that ended silently has shown its message.
        if (!messages.messages().isEmpty())
            throw RefusedError{messages.messages().first().text};
        throw;
    }
    w.ComboBox1->setCurrentText(QString::number(p.meses));
    w.Check_X->setChecked(p.x);
    w.Check_Y->setChecked(p.y);
    w.Check_Z->setChecked(p.z);
    w.CbMateriaisAtivos->setChecked(!p.bloqueados);
    w.cbMinimo0->setChecked(p.ignoraZero);
    w.RDuracao->setItemIndex(p.duracao == P::Duracao::Meses ? 1 : 0);
    w.rgOrdenacao->setItemIndex(p.ordem == P::Ordem::Nome ? 1 : 0);
    w.cbAlmoxarifado->setChecked(p.quebraAlmoxarifado);
    w.cbFamiliaGrupo->setChecked(p.quebraFamiliaGrupo);
    w.cbSugestaoCompra->setChecked(suggest);
}

// ---- Output ---------------------------------------------------------------------------------

void writeArchive(vorne::report::Report &layout, const QString &file, Progress &progress)
{
    std::shared_ptr<vorne::report::ReportDocument> doc;
    {
        vorne::report::ReportGenerator generator(layout);
        generator.start(true);
        doc = generator.document();
        // Pages go to a page file as they are made: memory holds a few whatever the size.
        doc->usePageFile();
        while (generator.generatePage())
            progress.step(generator.pagesMade(), "páginas");
    }
    vorne::report::saveArchive(*doc, file);
}

void writeOutput(const Options &o, const TF_Rel_Estoque_Novo::Execucao &run, const QString &file, Progress &progress)
{
    namespace ex = vorne::report_export;
    switch (o.format) {
    case Format::Pdf:
        run.Layout.setDeviceType(vorne::report::DeviceType::Printer);
        vorne::report::writePdf(run.Layout, file, [&](int page) { progress.step(page, "páginas"); });
        return;
    case Format::Archive:
        run.Layout.setDeviceType(vorne::report::DeviceType::Printer);
        writeArchive(run.Layout, file, progress);
        return;
    case Format::Xlsx: {
        ex::QueryRows rows(run.Consulta, o.suggest);
        CountedRows counted(rows, progress);
        ex::writeXlsx(counted, file);
        return;
    }
    case Format::Csv: {
        ex::QueryRows rows(run.Consulta, o.suggest);
        CountedRows counted(rows, progress);
        const ex::CsvDialect dialect = o.csvStandard ? ex::CsvDialect::Rfc4180 : ex::CsvDialect::Spreadsheet;
        if (file != QLatin1String("-")) {
            ex::writeCsvFile(counted, file, dialect);
            return;
        }
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            throw vorne::Exception(QStringLiteral("Não foi possível gravar %1: %2").arg(file, out.errorString()));
        ex::writeCsv(counted, out, dialect);
        if (!out.flush())
            throw vorne::Exception(QStringLiteral("Não foi possível gravar %1: %2").arg(file, out.errorString()));
        return;
    }
    }
}

QString extension(Format f)
{
    switch (f) {
    case Format::Pdf:
        return QStringLiteral("pdf");
    case Format::Xlsx:
        return QStringLiteral("xlsx");
    case Format::Csv:
        return QStringLiteral("csv");
    case Format::Archive:
        break;
    }
    return QStringLiteral("raf");
}

QString mimeType(Format f)
{
    switch (f) {
    case Format::Pdf:
        return QStringLiteral("application/pdf");
    case Format::Xlsx:
        return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    case Format::Csv:
        return QStringLiteral("text/csv");
    case Format::Archive:
        break;
    }
    return QStringLiteral("application/octet-stream");
}

void sendByEmail(const Options &o, const QString &file, const QString &title)
{
    // Read (and checked) before anything is sent.
    const vorne::mail::SmtpSettings smtp = vorne::mail::smtpSettings();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw vorne::Exception(QStringLiteral("Não foi possível ler %1: %2").arg(file, f.errorString()));
    const QString hoje = vorne::displayText(QDate::currentDate());
    vorne::mail::Message m;
    m.to = o.emails;
    m.subject = QStringLiteral("%1 — %2").arg(title, hoje);
    m.body = QStringLiteral("Segue em anexo o %1 de %2, gerado por vorne-report.").arg(title, hoje);
    const QString name = o.output.isEmpty() ? QStringLiteral("%1.%2").arg(title, extension(o.format))
                                            : QFileInfo(o.output).fileName();
    m.attachments.push_back({name, f.readAll(), mimeType(o.format)});
    vorne::mail::send(smtp, m);
}

void say(const QString &message)
{
    // One line: a message of the window may hold line breaks.
    QString line = message.simplified();
    std::fprintf(stderr, "vorne-report: %s\n", line.toUtf8().constData());
}

int run(const QStringList &arguments)
{
    const Options o = readOptions(arguments);
    if (o.help) {
        std::fputs(kHelp, stdout);
        return Ok;
    }
    vorne::formatSettings() = vorne::FormatSettings::brazil();
    const std::unique_ptr<vorne::db::Database> db =
        vorne_report::openDatabase(o.database, o.parametros.empresa != 0 ? o.parametros.empresa : 1);
    const vorne::db::SignalTarget interruptible(*db);
    stopWhenInterrupted();

    // The window's messages are recorded instead of shown: a refused run says them here.
    vorne::ui::MessageBoxInterceptor messages;
    TF_Rel_Estoque_Novo window;
    fillWindow(window, o.parametros, o.suggest, messages);
    std::optional<TF_Rel_Estoque_Novo::Execucao> execucao;
    try {
        execucao.emplace(window.PrepararRelatorio());
    } catch (const vorne::Abort &) {
        if (!messages.messages().isEmpty())
            throw RefusedError{messages.messages().first().text};
        throw;
    }

    QTemporaryDir tmp;
    const QString file = o.output.isEmpty()
                             ? QDir(tmp.path()).filePath(QStringLiteral("relatorio.") + extension(o.format))
                             : o.output;
    {
        Progress progress;
        writeOutput(o, *execucao, file, progress);
    }
    execucao->Consulta.close();
    // An interrupted run sends nothing, even when its file was finished first.
    stopWhenInterrupted();
    if (o.emails.isEmpty())
        return Ok;
    try {
        sendByEmail(o, file, window.windowTitle());
    } catch (const std::exception &e) {
        say(QStringLiteral("o relatório foi gerado, mas o e-mail não foi enviado: %1").arg(vorne::messageOf(e)));
        return NotSent;
    }
    return Ok;
}

} // namespace

// Qt's notes (a missing runtime folder, fonts) are not the program's business: cron mails
// whatever reaches standard error, which holds the program's own one-line errors only.
static void quietQt(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "vorne-report: %s\n", message.toUtf8().constData());
}

int main(int argc, char **argv)
{
    // Never a window on a screen: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietQt);
    // Before any thread starts, so that every thread inherits the blocked signals.
    watchSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorne-report"));
    try {
        return run(app.arguments());
    } catch (...) {
        // Whatever the work was doing when it was stopped (a statement ends with ORA-01013).
        if (const int sig = g_signal.load()) {
            say(QStringLiteral("relatório interrompido"));
            return 128 + sig;
        }
        try {
            throw;
        } catch (const UsageError &e) {
            say(e.message);
            std::fputs("Use vorne-report --help para ver as opções.\n", stderr);
            return Usage;
        } catch (const RefusedError &e) {
            say(e.message);
            return Refused;
        } catch (const vorne::Abort &) {
            say(QStringLiteral("relatório interrompido"));
            return Failed;
        } catch (const std::exception &e) {
            say(vorne::messageOf(e));
            return Failed;
        }
    }
}
