/*
 * Fills a folder with demonstration databases: reference tables, companies, warehouses, materials
 * with simulated stock histories, purchasing, accounting failures and user accounts.
 * createDemoDatabase does the whole job in one transaction, in an order where later tables use
 * codes given out by earlier ones, and returns counts and credentials in a DemoResult. Its figures
 * come from one seeded Rng passed through the whole run, so a draw added, removed or made
 * conditional shifts the values drawn after it. demoLogo has a generator of its own and leaves
 * that sequence alone. The word tables at the top supply the names, and their positions become
 * database codes.
 */
#include "erp/demo.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>
#include <vector>

#include "erp/password.h"
#include "erp/schema.h"
#include "platform/data_access/sqlite_bridge.h"
#include "platform/core/value.h"

namespace vorne::erp {

using vorne::db::sqlite::Statement;

namespace {

// SplitMix64: a tiny generator whose sequence is the same on every platform and library,
// unlike the distributions of <random>.
class Rng {
public:
    // Multiplying by a large odd number sets neighbouring seeds such as 1 and 2 far apart, and the
    // added constant keeps seed 0 from starting at state 0. Overflow is intended: unsigned 64-bit
    // arithmetic wraps.
    explicit Rng(quint64 seed) : m_state(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}
    // The state only moves on by a fixed odd step, so it passes through all 64-bit values before
    // it repeats. The shifts and multiplications work on the copy z and never feed back into the
    // state.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n).
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    // Uniform in [a, b].
    int between(int a, int b) { return a + below(b - a + 1); }
    // Dropping 11 bits leaves 53, as many as a double holds exactly, and the factor is 1 / 2^53.
    // The result runs from 0 to just under 1 and never reaches 1, so an expression such as 0.5 +
    // unit() * 1.5 stays within 0.5 and 2.0.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // A probability of 0 never succeeds and 1 always does, because unit() stays below 1. A draw is
    // used up either way, but a call skipped by && or || uses none, so the order of such
    // conditions is part of the sequence.
    bool chance(double p) { return unit() < p; }
    // The list must not be empty: below(0) gives 0, and v[0] would then read past the end. The
    // reference returned points into v.
    template <typename T> const T &pick(const std::vector<T> &v) { return v[size_t(below(int(v.size())))]; }

private:
    quint64 m_state;
};

// A kind of material whose names are built by taking one word from each part. The unit must be one
// of the codes in kUnits, and each part needs at least one word. The product of the part sizes is
// the number of distinct names: the first group gives 4 x 6 x 6 x 4 = 576, the chains only 1 x 4 x
// 2 = 8, so small groups soon repeat.
struct GroupDef {
    const char *name;
    const char *unit;
    std::vector<std::vector<const char *>> parts; // one word of each part, joined by blanks
};

// A family with its groups. Neither carries a code: the position in the list plus one is the code,
// for groups counted anew within each family.
struct FamilyDef {
    const char *name;
    std::vector<GroupDef> groups;
};

// The catalogue behind both the FAMILIA and GRUPO rows and the materials. Since codes are
// positions, a family or group inserted in the middle renumbers those after it, and also changes
// which material a given seed produces.
const std::vector<FamilyDef> &families()
{
    // Built at the first call and kept for the life of the process, so references to its families
    // and groups stay valid. The texts are UTF-8 bytes and go through QString::fromUtf8 before
    // use, or the accents would be lost.
    static const std::vector<FamilyDef> defs = {
        {"Fixadores",
         {{"Parafusos", "PC",
           {{"Parafuso sextavado", "Parafuso Allen", "Parafuso francês", "Parafuso auto-atarraxante"},
            {"M5", "M6", "M8", "M10", "M12", "M16"},
            {"x 20", "x 30", "x 40", "x 50", "x 70", "x 100"},
            {"zincado", "inox", "bicromatizado", "galvanizado a fogo"}}},
          {"Porcas", "PC",
           {{"Porca sextavada", "Porca autotravante", "Porca borboleta", "Porca cega"},
            {"M5", "M6", "M8", "M10", "M12", "M16", "M20"},
            {"zincada", "inox", "bicromatizada", "latão"}}},
          {"Arruelas", "PC",
           {{"Arruela lisa", "Arruela de pressão", "Arruela dentada"},
            {"5 mm", "6 mm", "8 mm", "10 mm", "12 mm", "16 mm"},
            {"zincada", "inox", "aço carbono"}}},
          {"Rebites", "CX",
           {{"Rebite de repuxo", "Rebite maciço"},
            {"3,2 x 8", "4,0 x 10", "4,8 x 12", "4,8 x 16"},
            {"alumínio", "aço", "inox"},
            {"c/ 500", "c/ 1000"}}}}},
        {"Rolamentos e Transmissão",
         {{"Rolamentos", "PC",
           {{"Rolamento rígido de esferas", "Rolamento autocompensador", "Rolamento de rolos cônicos"},
            {"6201", "6203", "6205", "6305", "6308", "22210", "30206"},
            {"2RS", "ZZ", "aberto"}}},
          {"Correias", "PC",
           {{"Correia em V", "Correia dentada", "Correia sincronizadora"},
            {"A-32", "A-45", "B-50", "B-62", "C-75", "HTD 8M"},
            {"borracha", "poliuretano"}}},
          {"Correntes", "M",
           {{"Corrente de rolos"}, {"ASA 40", "ASA 50", "ASA 60", "ASA 80"}, {"simples", "dupla"}}},
          {"Retentores", "PC",
           {{"Retentor"}, {"25 x 40 x 7", "30 x 47 x 7", "35 x 52 x 8", "45 x 62 x 8", "60 x 80 x 10"},
            {"NBR", "Viton"}}}}},
        {"Material Elétrico",
         {{"Cabos e Fios", "M",
           {{"Cabo flexível", "Cabo PP", "Fio rígido"},
            {"1,5 mm²", "2,5 mm²", "4 mm²", "6 mm²", "10 mm²"},
            {"preto", "azul", "vermelho", "verde", "branco"},
            {"750 V", "1 kV"}}},
          {"Disjuntores", "PC",
           {{"Disjuntor monopolar", "Disjuntor bipolar", "Disjuntor tripolar"},
            {"10 A", "16 A", "20 A", "32 A", "40 A", "63 A"},
            {"curva B", "curva C"}}},
          {"Lâmpadas", "PC",
           {{"Lâmpada LED bulbo", "Lâmpada LED tubular", "Refletor LED"},
            {"9 W", "12 W", "18 W", "40 W", "100 W"},
            {"branca fria", "branca neutra", "amarela"}}},
          {"Conectores", "PC",
           {{"Terminal olhal", "Terminal pino", "Conector de emenda", "Borne de passagem"},
            {"1,5 mm²", "2,5 mm²", "6 mm²", "16 mm²"},
            {"isolado", "estanhado"}}}}},
        {"Hidráulica",
         {{"Conexões", "PC",
           {{"Cotovelo 90°", "Tê", "Luva", "União", "Niple duplo"},
            {"1/2\"", "3/4\"", "1\"", "1.1/2\"", "2\""},
            {"galvanizado", "PVC soldável", "latão"}}},
          {"Válvulas", "PC",
           {{"Válvula esfera", "Válvula gaveta", "Válvula de retenção", "Registro de pressão"},
            {"1/2\"", "3/4\"", "1\"", "2\""},
            {"bronze", "inox", "PVC"}}},
          {"Mangueiras", "M",
           {{"Mangueira hidráulica", "Mangueira de ar comprimido", "Mangueira de sucção"},
            {"1/4\"", "3/8\"", "1/2\"", "3/4\""},
            {"1 trama", "2 tramas", "espiralada"}}},
          {"Tubos", "M",
           {{"Tubo de aço carbono", "Tubo de cobre", "Tubo PVC"},
            {"1/2\"", "3/4\"", "1\"", "2\""},
            {"sem costura", "com costura", "classe 15"}}}}},
        {"Ferramentas",
         {{"Ferramentas Manuais", "PC",
           {{"Chave combinada", "Chave de fenda", "Chave Phillips", "Alicate universal", "Martelo de unha"},
            {"8 mm", "10 mm", "13 mm", "17 mm", "1/4\"", "3/16\"", "8\""},
            {"cromo vanádio", "cabo emborrachado"}}},
          {"Brocas", "PC",
           {{"Broca aço rápido", "Broca para concreto", "Broca escalonada"},
            {"3 mm", "4 mm", "6 mm", "8 mm", "10 mm", "12 mm"},
            {"DIN 338", "haste cilíndrica", "SDS Plus"}}},
          {"Discos e Lixas", "PC",
           {{"Disco de corte", "Disco flap", "Lixa d'água", "Lixa para ferro"},
            {"4.1/2\"", "7\"", "grão 80", "grão 120", "grão 220"},
            {"inox", "metal", "madeira"}}}}},
        {"EPI",
         {{"Luvas", "PR",
           {{"Luva de vaqueta", "Luva nitrílica", "Luva de látex", "Luva anticorte"},
            {"tamanho P", "tamanho M", "tamanho G", "tamanho XG"},
            {"CA 12345", "CA 28011", "CA 39854"}}},
          {"Óculos de Proteção", "PC",
           {{"Óculos de segurança", "Óculos ampla visão"}, {"lente incolor", "lente cinza", "lente amarela"},
            {"antiembaçante", "antirrisco"}}},
          {"Protetores Auriculares", "PR",
           {{"Protetor auricular tipo plug", "Protetor auricular tipo concha"},
            {"15 dB", "18 dB", "21 dB"},
            {"silicone", "espuma"}}},
          {"Calçados de Segurança", "PR",
           {{"Botina de segurança", "Bota de PVC"},
            {"nº 37", "nº 38", "nº 39", "nº 40", "nº 41", "nº 42", "nº 43", "nº 44"},
            {"bico de aço", "bico composite"}}}}},
        {"Lubrificantes e Químicos",
         {{"Óleos", "L",
           {{"Óleo hidráulico", "Óleo de engrenagem", "Óleo para compressor"},
            {"ISO VG 32", "ISO VG 46", "ISO VG 68", "ISO VG 220"},
            {"balde 20 L", "tambor 200 L", "frasco 1 L"}}},
          {"Graxas", "KG",
           {{"Graxa de lítio", "Graxa de cálcio", "Graxa grafitada"}, {"NLGI 1", "NLGI 2", "NLGI 3"},
            {"pote 1 kg", "balde 20 kg"}}},
          {"Solventes", "L",
           {{"Thinner", "Aguarrás", "Álcool isopropílico", "Desengraxante"}, {"galão 5 L", "lata 900 mL"},
            {"industrial", "técnico"}}},
          {"Tintas", "GL",
           {{"Tinta esmalte sintético", "Tinta epóxi", "Primer anticorrosivo"},
            {"branco", "preto", "cinza platina", "amarelo segurança", "azul França"},
            {"galão 3,6 L", "lata 900 mL"}}}}},
        {"Embalagens",
         {{"Caixas de Papelão", "PC",
           {{"Caixa de papelão ondulado"}, {"20 x 15 x 10 cm", "30 x 20 x 20 cm", "40 x 30 x 25 cm", "60 x 40 x 40 cm"},
            {"parede simples", "parede dupla"}}},
          {"Fitas Adesivas", "RL",
           {{"Fita adesiva transparente", "Fita adesiva marrom", "Fita crepe", "Fita dupla face"},
            {"12 mm x 50 m", "48 mm x 50 m", "48 mm x 100 m"}}},
          {"Filmes Plásticos", "RL",
           {{"Filme stretch", "Plástico bolha"}, {"50 cm", "1,30 m"}, {"25 micras", "30 micras", "100 m"}}}}},
        {"Escritório",
         {{"Papelaria", "PCT",
           {{"Papel sulfite A4", "Envelope pardo", "Etiqueta adesiva", "Bloco de anotações"},
            {"75 g/m²", "90 g/m²", "c/ 100", "c/ 500"}}},
          {"Suprimentos de Impressão", "UN",
           {{"Toner", "Cartucho de tinta", "Fita para impressora"},
            {"preto", "ciano", "magenta", "amarelo"},
            {"alto rendimento", "original", "compatível"}}}}},
        {"Limpeza",
         {{"Produtos de Limpeza", "GL",
           {{"Detergente neutro", "Desinfetante", "Limpador multiuso", "Sabonete líquido"},
            {"galão 5 L", "frasco 1 L"},
            {"concentrado", "pronto uso"}}},
          {"Descartáveis", "PCT",
           {{"Papel toalha interfolhado", "Papel higiênico rolão", "Copo descartável", "Saco de lixo"},
            {"c/ 1000", "c/ 8 rolos", "200 mL", "100 L", "60 L"},
            {"branco", "reciclado", "preto"}}}}},
    };
    return defs;
}

// Appended to a material's name when the plain combination of words is already taken.
const std::vector<const char *> kBrands = {"Ciser", "Gerdau", "SKF", "WEG", "Tigre", "3M", "Vonder",
                                           "Tramontina", "Belzer", "Bosch", "Docol", "Pial Legrand",
                                           "Schneider", "Votorantim", "Suvinil", "Fiero"};

// Paired by position with kCities: company i takes city i. The city list must therefore be at
// least as long as this one.
const std::vector<const char *> kCompanies = {
    "Metalúrgica Vale do Aço Ltda.",       "Indústria de Plásticos Serra Azul S.A.",
    "Comércio de Ferragens São Jorge Ltda.", "Têxtil Rio Claro Ltda.",
    "Alimentos Bom Sabor S.A.",            "Construtora Horizonte Ltda.",
    "Papel e Celulose Araucária S.A.",     "Usinagem Precisão Paulista Ltda."};
// City and state in one text, split at the slash when the company is written, so each entry needs
// exactly one slash.
const std::vector<const char *> kCities = {"Ipatinga/MG", "Joinville/SC", "Campinas/SP", "Caxias do Sul/RS",
                                           "Londrina/PR", "Goiânia/GO", "Blumenau/SC", "Sorocaba/SP"};
// Reused from the start when more warehouses are asked for than there are names; the later rounds
// get a number.
const std::vector<const char *> kWarehouses = {
    "Almoxarifado Central",        "Almoxarifado de Manutenção", "Depósito de Matéria-Prima",
    "Almoxarifado da Expedição",   "Depósito de Embalagens",     "Almoxarifado de Ferramentaria",
    "Depósito de Produtos Químicos", "Almoxarifado de EPI"};
// The codes are the positions plus one, and materials draw theirs between 1 and the size of this
// list, so an entry added here is used without further change.
const std::vector<const char *> kIdentifications = {"Material de consumo", "Material de manutenção",
                                                    "Matéria-prima", "Embalagem",
                                                    "Material de expediente", "Ferramental"};
// Code and description. The unit of every GroupDef has to appear here, or materials would refer to
// a unit that UNIDADE_MEDIDA does not hold.
const std::vector<std::pair<const char *, const char *>> kUnits = {
    {"UN", "Unidade"}, {"PC", "Peça"}, {"CX", "Caixa"}, {"KG", "Quilograma"}, {"L", "Litro"},
    {"M", "Metro"},    {"RL", "Rolo"}, {"PR", "Par"},   {"GL", "Galão"},      {"PCT", "Pacote"}};
const std::vector<const char *> kSuppliers = {"Distribuidora Paulista de Ferragens Ltda.", "Rolamentos Brasil Ltda.",
                                              "Elétrica Minas Gerais Ltda.", "Hidráulica Sul Comércio Ltda.",
                                              "EPI Total Comércio Ltda.", "Química Industrial Andrade S.A."};
// Requisitions pick their requester from here. The first two entries also name two of the demo
// accounts, so the list must keep at least two.
const std::vector<const char *> kPeople = {"Maria Aparecida Souza", "João Carlos Pereira", "Ana Paula Ribeiro",
                                           "José Roberto Lima", "Fernanda Oliveira", "Carlos Eduardo Santos"};

// The database's date text of a moment of a day.
QString dt(const QDate &d, int secondsOfDay)
{
    // The seconds must lie between 0 and 86399, since QTime has no valid value beyond the day. 7 *
    // 3600 gives 07:00, and the largest product, 86399000 milliseconds, still fits an int.
    return vorne::dateTimeText(vorne::calendarDateTime(d, QTime::fromMSecsSinceStartOfDay(secondsOfDay * 1000)));
}

// Whole units for countable materials, one decimal for measured ones.
double roundQty(double q, bool measured)
{
    // Halves round away from zero: 12.5 pieces become 13, and 12.34 metres become 12.3. A small
    // quantity can become 0, which callers test for before they record a movement.
    return measured ? std::round(q * 10.0) / 10.0 : std::round(q);
}

} // namespace

// Draws a company's logo and returns it as the bytes of a bitmap file. BMP is the format to keep,
// because LogotipoEmpresa loads the stored column as BMP and treats anything else as no logo.
QByteArray demoLogo(int company, quint64 seed)
{
    // A generator for each company, seeded from both numbers: seed 1 and company 2 give 7921. The
    // picture does not depend on how many companies were made before it, and the main sequence is
    // not disturbed.
    Rng rng(seed * 7919 + quint64(company));
    QImage img(240, 80, QImage::Format_RGB32);
    // Any hue, but saturation from 160 to 239 and brightness from 120 to 199, so the white figure
    // stands out on the coloured square and the square on the white ground.
    const QColor base = QColor::fromHsv(rng.below(360), 160 + rng.below(80), 120 + rng.below(80));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(base);
    p.drawRoundedRect(QRectF(4, 4, 72, 72), 12, 12);
    p.setBrush(Qt::white);
    // A circle, a triangle or a square, each placed inside the rounded square that spans 4 to 76
    // in both directions.
    const int shape = rng.below(3);
    if (shape == 0) {
        p.drawEllipse(QPointF(40, 40), 22, 22);
    } else if (shape == 1) {
        QPainterPath tri;
        tri.moveTo(40, 14);
        tri.lineTo(66, 62);
        tri.lineTo(14, 62);
        tri.closeSubpath();
        p.drawPath(tri);
    } else {
        p.drawRect(QRectF(20, 20, 40, 40));
    }
    // A few bars to the right stand in for the company's lettering.
    p.setBrush(base.darker(140));
    // The bars start at heights 16, 36 and 56. The widest is 139, so it ends at 88 + 139 = 227,
    // inside the 240 pixels of the image.
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(88, 16 + i * 20, 60 + rng.below(80), 10));
    // Painting must be finished before the image is saved; the painter would otherwise still be
    // active on it.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

// Creates the schema in the folder and fills it. The passwords in the result are in clear text,
// for the caller to hand on. Database1AfterConnect reads the role's password from the deployment
// settings, so the value returned here has to get there before the plug-in can enable the role.
DemoResult createDemoDatabase(const QString &folder, const DemoOptions &options)
{
    // Counts below 1 are raised to 1. Later code relies on it: nCompanies is a divisor, one
    // account is granted company 1, and at least one month gives a history of 28 days or more.
    const int nCompanies = std::max(1, options.companies);
    const int nWarehouses = std::max(1, options.warehouses);
    const int nMaterials = std::max(1, options.materials);
    const int nMonths = std::max(1, options.months);
    // Dates are counted back from this day, so a repeatable data set needs options.today as well
    // as the seed.
    const QDate today = options.today.isValid() ? options.today : QDate::currentDate();
    Rng rng(options.seed);

    createSchema(folder);
    ErpDatabase db(folder);
    // The handle belongs to db. The statements prepared on it are declared after db and so are
    // destroyed before it closes.
    sqlite3 *h = db.handle();
    // Each schema is a database of its own on this connection and takes the settings separately.
    // They come before BEGIN because SQLite does not change them inside a transaction. Without a
    // journal and without waiting for the disk the load runs faster, but it cannot be rolled back.
    for (const QString &s : schemaNames()) {
        db.exec(QStringLiteral("PRAGMA %1.journal_mode = OFF").arg(s));
        db.exec(QStringLiteral("PRAGMA %1.synchronous = OFF").arg(s));
    }
    // One transaction around the whole load. Otherwise SQLite would commit after each INSERT,
    // which is far slower for this many rows.
    db.exec(QStringLiteral("BEGIN"));

    // Reference tables.
    {
        Statement ins(h, QStringLiteral("INSERT INTO VORNE_MAT.UNIDADE_MEDIDA VALUES (?1, ?2)"));
        for (const auto &[c, d] : kUnits) {
            ins.bind(1, c);
            ins.bind(2, d);
            ins.run();
        }
        Statement idf(h, QStringLiteral("INSERT INTO VORNE_MAT.IDENTIFICACAO VALUES (?1, ?2)"));
        for (size_t i = 0; i < kIdentifications.size(); ++i) {
            idf.bind(1, int(i + 1));
            idf.bind(2, kIdentifications[i]);
            idf.run();
        }
        Statement fam(h, QStringLiteral("INSERT INTO VORNE_MAT.FAMILIA VALUES (?1, ?2)"));
        Statement grp(h, QStringLiteral("INSERT INTO VORNE_MAT.GRUPO VALUES (?1, ?2, ?3)"));
        // The codes written here, f + 1 and g + 1, are formed again in the same way when a
        // material is stored, and the two places must agree. Group codes restart at 1 in each
        // family, so a group is identified only together with its family.
        for (size_t f = 0; f < families().size(); ++f) {
            fam.bind(1, int(f + 1));
            // Family and group names are kept in capitals, as the ERP's users type them;
            // the family and group lookups search them with an upper-case pattern.
            fam.bind(2, QString::fromUtf8(families()[f].name).toUpper());
            fam.run();
            for (size_t g = 0; g < families()[f].groups.size(); ++g) {
                grp.bind(1, int(f + 1));
                grp.bind(2, int(g + 1));
                grp.bind(3, QString::fromUtf8(families()[f].groups[g].name).toUpper());
                grp.run();
            }
        }
    }

    // Companies with logos.
    {
        Statement ins(h, QStringLiteral(
            "INSERT INTO VORNE_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ,"
            " CIDADE, UF, LOGOTIPO) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
        for (int c = 1; c <= nCompanies; ++c) {
            // Names repeat after the eighth company and then get a branch number: company 9 takes
            // the first name with (9 - 1) / 8 + 1 = 2, company 17 the same name with 3.
            const size_t i = size_t(c - 1) % kCompanies.size();
            QString name = QString::fromUtf8(kCompanies[i]);
            if (size_t(c) > kCompanies.size())
                name += QStringLiteral(" - Filial %1").arg((c - 1) / int(kCompanies.size()) + 1);
            const QString city = QString::fromUtf8(kCities[i]);
            ins.bind(1, c);
            ins.bind(2, name);
            // The first two words of the legal name serve as the trade name.
            ins.bind(3, name.section(QLatin1Char(' '), 0, 1));
            // Only the layout is that of a CNPJ. The last two digits are drawn like the others and
            // not computed from them as check digits, so the number need not pass a validation.
            ins.bind(4, QStringLiteral("%1.%2.%3/0001-%4")
                            .arg(rng.between(10, 99))
                            .arg(rng.between(100, 999))
                            .arg(rng.between(100, 999))
                            .arg(rng.between(10, 99)));
            ins.bind(5, city.section(QLatin1Char('/'), 0, 0));
            ins.bind(6, city.section(QLatin1Char('/'), 1, 1));
            ins.bindBlob(7, demoLogo(c, options.seed));
            ins.run();
        }
    }

    // Warehouses (spread over the companies) and their addresses.
    std::vector<int> warehouseCompany(size_t(nWarehouses) + 1, 0);
    // This and its two neighbours have one element more than there are warehouses, so that
    // warehouse codes, which start at 1, index them directly. Element 0 is not used.
    std::vector<std::vector<int>> addresses(size_t(nWarehouses) + 1);
    std::vector<bool> warehouseActive(size_t(nWarehouses) + 1, true);
    {
        Statement alm(h, QStringLiteral("INSERT INTO VORNE_MAT.ALMOXARIFADO VALUES (?1, ?2, ?3, ?4)"));
        Statement end(h, QStringLiteral("INSERT INTO VORNE_MAT.ENDERECO_ALMOXARIFADO VALUES (?1, ?2, ?3, ?4)"));
        int nextAddress = 1;
        for (int w = 1; w <= nWarehouses; ++w) {
            // Companies take turns: with 3 companies, warehouses 1 to 4 belong to 1, 2, 3 and 1.
            // With fewer warehouses than companies, the last companies get none.
            const int company = (w - 1) % nCompanies + 1;
            warehouseCompany[size_t(w)] = company;
            // Every seventh warehouse is deactivated, as old ones are in a real plant.
            warehouseActive[size_t(w)] = (w % 7) != 0;
            QString name = QString::fromUtf8(kWarehouses[size_t(w - 1) % kWarehouses.size()]);
            if (size_t(w) > kWarehouses.size())
                name += QStringLiteral(" %1").arg((w - 1) / int(kWarehouses.size()) + 1);
            alm.bind(1, w);
            alm.bind(2, name);
            alm.bind(3, company);
            alm.bind(4, warehouseActive[size_t(w)] ? 1 : 0);
            alm.run();
            // Three to six corridors, lettered from A, with 4 x 3 = 12 addresses each, so a
            // warehouse has 36 to 72.
            const int corridors = 3 + rng.below(4);
            for (int c = 0; c < corridors; ++c) {
                for (int e = 1; e <= 4; ++e) {
                    for (int s = 1; s <= 3; ++s) {
                        // About one address in twenty is inactive. It is stored and uses up a
                        // number, but is left out of the list from which stock records choose, so
                        // no stock is placed there.
                        const bool active = !rng.chance(0.05);
                        end.bind(1, nextAddress);
                        end.bind(2, QStringLiteral("Corredor %1 - Estante %2 - Prateleira %3")
                                        .arg(QChar(QLatin1Char('A' + c)))
                                        .arg(e, 2, 10, QLatin1Char('0'))
                                        .arg(s));
                        end.bind(3, w);
                        end.bind(4, active ? 1 : 0);
                        end.run();
                        if (active)
                            addresses[size_t(w)].push_back(nextAddress);
                        // Numbering runs on across warehouses, so an address code is unique in the
                        // whole table.
                        ++nextAddress;
                    }
                }
            }
        }
    }

    // Materials, their stock records and movements.
    DemoResult result;
    Statement mat(h, QStringLiteral("INSERT INTO VORNE_MAT.MATERIAL VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    Statement est(h, QStringLiteral("INSERT INTO VORNE_MAT.ESTOQUE VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    Statement mov(h, QStringLiteral(
        "INSERT INTO VORNE_MAT.MOVIMENTO_ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA, TIPO,"
        " QUANTIDADE, DOCUMENTO) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
    Statement hist(h, QStringLiteral("INSERT INTO VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL VALUES (?1, ?2, ?3, ?4)"));
    Statement ped(h, QStringLiteral("INSERT INTO VORNE_MAT.PEDIDO_COMPRA VALUES (?1, ?2, ?3, ?4, ?5)"));
    // The literal 1 is the item number: each order, like each requisition below, has a single
    // item. It takes no parameter, so ?2 is already the third column.
    Statement pedItem(h, QStringLiteral("INSERT INTO VORNE_MAT.PEDIDO_COMPRA_ITEM VALUES (?1, 1, ?2, ?3, ?4, ?5)"));
    Statement sol(h, QStringLiteral("INSERT INTO VORNE_MAT.SOLICITACAO_COMPRA VALUES (?1, ?2, ?3, ?4, ?5)"));
    Statement solItem(h, QStringLiteral("INSERT INTO VORNE_MAT.SOLICITACAO_COMPRA_ITEM VALUES (?1, 1, ?2, ?3, ?4, ?5)"));

    // addMonths keeps to the end of shorter months: one month before 31 March is the last day of
    // February. historyDays is therefore counted from the real dates and not taken as 30 a month.
    const QDate start = today.addMonths(-nMonths);
    const int historyDays = int(start.daysTo(today));
    QSet<QString> usedNames;
    // nextDocument is shared by inventories, entries and issues, so a number occurs once whatever
    // its prefix.
    int nextOrder = 1, nextRequisition = 1, nextDocument = 1;

    // A stock movement held back until the whole history of a record is known. The quantity
    // carries no minus sign; tipo gives the direction: A is the opening count, E adds and S takes
    // away.
    struct Event {
        int day;     // days after start
        int second;  // second of the day
        char tipo;
        double qty;
    };
    // Declared outside the loops so that its memory is reused; it is cleared for each stock
    // record.
    std::vector<Event> events;

    for (int m = 1; m <= nMaterials; ++m) {
        const int f = rng.below(int(families().size()));
        const FamilyDef &family = families()[size_t(f)];
        const int g = rng.below(int(family.groups.size()));
        const GroupDef &group = family.groups[size_t(g)];
        QStringList words;
        // One draw for each part, so groups with more parts use more of the sequence.
        for (const auto &part : group.parts)
            words << QString::fromUtf8(part[size_t(rng.below(int(part.size())))]);
        QString name = words.join(QLatin1Char(' '));
        if (usedNames.contains(name))
            name += QLatin1Char(' ') + QString::fromUtf8(rng.pick(kBrands));
        // Runs only if the name with the brand is taken too. The earlier suffix is cut off before
        // the next is added, so (ref. 2) is followed by (ref. 3) and not by both. It ends because
        // each number gives a new name.
        for (int k = 2; usedNames.contains(name); ++k)
            name = name.section(QStringLiteral(" (ref."), 0, 0) + QStringLiteral(" (ref. %1)").arg(k);
        usedNames.insert(name);
        const QString unit = QString::fromUtf8(group.unit);
        // Goods sold by length, weight or volume get one decimal. Gallons count as whole
        // containers.
        const bool measured = unit == QLatin1String("M") || unit == QLatin1String("KG")
                              || unit == QLatin1String("L");
        // A few materials are not classified yet; the report never lists them.
        const double xyzRoll = rng.unit();
        // One roll divides the materials: 4% without a class, 26% X, 35% Y and 35% Z. The null
        // string marks the missing class and is stored as NULL below.
        const QString xyz = xyzRoll < 0.04 ? QString()
                            : xyzRoll < 0.30 ? QStringLiteral("X")
                            : xyzRoll < 0.65 ? QStringLiteral("Y")
                                             : QStringLiteral("Z");
        const bool hasIdentification = !rng.chance(0.04);
        mat.bind(1, m);
        mat.bind(2, name);
        mat.bind(3, f + 1);
        mat.bind(4, g + 1);
        mat.bind(5, unit);
        if (xyz.isNull())
            mat.bindNull(6);
        else
            mat.bind(6, xyz);
        if (hasIdentification)
            mat.bind(7, rng.between(1, int(kIdentifications.size())));
        else
            mat.bindNull(7);
        mat.run();

        // Blocking history for a few materials; some end blocked, some unblocked, some with
        // a block and an unblock on the same latest date (which counts as unblocked).
        if (rng.chance(0.07)) {
            // The first block falls in the first half of the history, which leaves room for the
            // later entries of the longer patterns.
            const QDate d1 = start.addDays(rng.below(std::max(1, historyDays / 2)));
            // Pattern 0 writes nothing after the first block, so the material stays blocked.
            // Pattern 1 unblocks later, 2 on the same day, and 3 unblocks and then blocks again.
            const int pattern = rng.below(4);
            auto addHist = [&](const QDate &d, const char *tipo, const char *motivo) {
                hist.bind(1, m);
                // Midnight for each entry, so that the block and unblock of pattern 2 carry
                // exactly the same date text.
                hist.bind(2, dt(d, 0));
                hist.bind(3, tipo);
                hist.bind(4, motivo);
                hist.run();
            };
            addHist(d1, "B", "Material em análise de qualidade");
            if (pattern == 1)
                addHist(d1.addDays(1 + rng.below(30)), "D", "Liberado pela qualidade");
            else if (pattern == 2)
                addHist(d1, "D", "Bloqueio lançado por engano");
            else if (pattern == 3) {
                const QDate d2 = d1.addDays(1 + rng.below(20));
                addHist(d2, "D", "Liberado pela qualidade");
                addHist(d2.addDays(1 + rng.below(20)), "B", "Fornecedor descredenciado");
            }
        }

        // Monthly consumption: some materials barely move, some move a lot.
        const double rateRoll = rng.unit();
        // Units a month, drawn once per material and shared by its warehouses: 10% do not move,
        // 40% use 1 to 20, 40% use 20 to 199 and 10% use 200 to 1999.
        const double rate = rateRoll < 0.10 ? 0.0
                            : rateRoll < 0.50 ? 1.0 + rng.below(20)
                            : rateRoll < 0.90 ? 20.0 + rng.below(180)
                                              : 200.0 + rng.below(1800);

        for (int w = 1; w <= nWarehouses; ++w) {
            if (!warehouseActive[size_t(w)])
                continue;
            ++result.stockRecords;
            const int company = warehouseCompany[size_t(w)];
            // At least 1, so a material without consumption still gets limits above zero. With a
            // rate of 100 and both draws at 0.5, the minimum is 100 * 1.25 = 125 and the maximum
            // 125 * 3 = 375.
            const double base = std::max(1.0, rate);
            QVariant minimo = roundQty(base * (0.5 + rng.unit() * 1.5), measured);
            QVariant maximo = roundQty(minimo.toDouble() * (2.0 + rng.unit() * 2.0), measured);
            // A single roll for both limits, so at most one of them is missing or zero. This
            // happens after the maximum was derived from the minimum, so the other keeps its
            // ordinary value.
            const double limitRoll = rng.unit();
            if (limitRoll < 0.02)
                minimo = QVariant();
            else if (limitRoll < 0.06)
                minimo = 0.0;
            else if (limitRoll < 0.08)
                maximo = QVariant();
            else if (limitRoll < 0.10)
                maximo = 0.0;
            // Working limits for the simulation only; the row stores minimo and maximo as they
            // are, with NULL and 0 kept apart. A missing minimum counts as 0, and a missing or
            // zero maximum as three times the minimum but at least 10: 125 gives 375, 2 gives 10.
            const double mn = minimo.isValid() ? minimo.toDouble() : 0.0;
            const double mx = maximo.isValid() && maximo.toDouble() > 0 ? maximo.toDouble() : std::max(mn * 3, 10.0);
            const std::vector<int> &addr = addresses[size_t(w)];
            // The test for an empty list comes first, since choosing from it would read past its
            // end. The 0 used without an address is never stored; the column gets NULL.
            const bool hasAddress = !addr.empty() && !rng.chance(0.05);
            const int address = hasAddress ? addr[size_t(rng.below(int(addr.size())))] : 0;

            // Movements: an opening inventory, issues through each month, and a
            // replenishment after most issues that leave the stock under its minimum.
            QVariant saldo;
            QString dataSaldo;
            // About 2% of the records skip the history and keep a null balance and a null date,
            // with no movements at all.
            if (!rng.chance(0.02)) {
                events.clear();
                double stock = roundQty(mn + rng.unit() * (mx - mn), measured);
                events.push_back({0, 7 * 3600, 'A', stock});
                // Steps through the history in blocks of 30 days. The last block may reach past
                // its end, which is why the days are checked again below.
                for (int d = 0; d < historyDays;) {
                    const int monthDays = 30;
                    // Without consumption there are no issues, so the loop that divides by issues
                    // is not entered.
                    const int issues = rate > 0 ? 1 + rng.below(4) : 0;
                    std::vector<int> days;
                    for (int i = 0; i < issues; ++i)
                        days.push_back(d + rng.below(monthDays));
                    // Issues are worked through in date order, because each one depends on the
                    // stock the previous one left.
                    std::sort(days.begin(), days.end());
                    for (int day : days) {
                        // Day 0 belongs to the opening inventory, and days from historyDays on are
                        // today or later.
                        if (day <= 0 || day >= historyDays)
                            continue;
                        // An even share of the month's consumption, varied from 60% to 140%: a
                        // rate of 100 over 4 issues gives 15 to 35 each. The limit to the stock at
                        // hand on the next line keeps the balance from going below zero.
                        double q = roundQty(rate / issues * (0.6 + rng.unit() * 0.8), measured);
                        q = std::min(q, stock);
                        if (q > 0) {
                            stock -= q;
                            events.push_back({day, 8 * 3600 + rng.below(9 * 3600), 'S', q});
                        }
                        if (stock < mn && rng.chance(0.7)) {
                            const int arrival = day + 1 + rng.below(5);
                            // Refills to the maximum: with 375 as maximum and 110 left, 265
                            // arrive. The entry is dated one to five days later but counted in
                            // stock at once, so the next issue already draws on it. Arrivals past
                            // the end of the history are dropped, which leaves some records short.
                            const double e = roundQty(mx - stock, measured);
                            if (arrival < historyDays && e > 0) {
                                stock += e;
                                events.push_back({arrival, 7 * 3600 + rng.below(3600), 'E', e});
                            }
                        }
                    }
                    d += monthDays;
                }
                // A late extra delivery of 80% of the maximum plus 1, so that some records end
                // above their maximum: 150 in stock with a maximum of 375 becomes 150 + 301 = 451.
                if (rng.chance(0.05) && historyDays > 1) {
                    const double e = roundQty(mx * 0.8 + 1, measured);
                    stock += e;
                    events.push_back({historyDays - 1, 10 * 3600, 'E', e});
                }
                // Arrivals were added ahead of issues that fall before them, so the list is not
                // yet in time order. Sorting makes document numbers rise with the date within a
                // record and puts the latest movement last, where the balance date is taken from.
                std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
                    return a.day != b.day ? a.day < b.day : a.second < b.second;
                });
                for (const Event &e : events) {
                    mov.bind(1, m);
                    mov.bind(2, w);
                    mov.bind(3, dt(start.addDays(e.day), e.second));
                    mov.bind(4, QString(QLatin1Char(e.tipo)));
                    mov.bind(5, e.qty);
                    mov.bind(6, e.tipo == 'A' ? QStringLiteral("INV-%1").arg(nextDocument++)
                               : e.tipo == 'E' ? QStringLiteral("NF-%1").arg(nextDocument++)
                                               : QStringLiteral("REQ-%1").arg(nextDocument++));
                    mov.run();
                    ++result.movements;
                }
                // Rounding again removes the traces of repeated sums of tenths, where 0.3 - 0.1
                // gives slightly less than 0.2. The list is never empty here, since the opening
                // inventory is always in it.
                saldo = roundQty(stock, measured);
                dataSaldo = dt(start.addDays(events.back().day), events.back().second);
            }

            // Written after the movements because the balance and its date are known only then.
            // Missing values are bound as NULL explicitly, so nothing remains from the record
            // before.
            est.bind(1, m);
            est.bind(2, w);
            minimo.isValid() ? est.bind(3, minimo.toDouble()) : est.bindNull(3);
            maximo.isValid() ? est.bind(4, maximo.toDouble()) : est.bindNull(4);
            hasAddress ? est.bind(5, address) : est.bindNull(5);
            saldo.isValid() ? est.bind(6, saldo.toDouble()) : est.bindNull(6);
            dataSaldo.isNull() ? est.bindNull(7) : est.bind(7, dataSaldo);
            est.run();

            // Purchasing follows shortages: open orders and requisitions for some records
            // under their minimum, and a few closed or cancelled ones as history.
            const double s = saldo.isValid() ? saldo.toDouble() : 0.0;
            // A record without a balance counts as 0 here and is short whenever it has a minimum
            // above 0.
            const bool shortage = s < mn;
            // A short record has a second chance through the 3% roll, which makes 0.4 + 0.6 *
            // 0.03, about 42% in all. An order for a shortage is always open; of the others about
            // 30% are.
            if ((shortage && rng.chance(0.4)) || rng.chance(0.03)) {
                const bool open = shortage || rng.chance(0.3);
                // Orders what is missing up to the maximum, but at least 1, because a record above
                // its maximum would give a negative quantity.
                const double q = roundQty(std::max(mx - s, 1.0), measured);
                ped.bind(1, nextOrder);
                ped.bind(2, company);
                // From yesterday to 30 days back, between 09:00 and 17:00.
                ped.bind(3, dt(today.addDays(-1 - rng.below(30)), 9 * 3600 + rng.below(8 * 3600)));
                ped.bind(4, rng.pick(kSuppliers));
                ped.bind(5, open ? "A" : (rng.chance(0.5) ? "F" : "C"));
                ped.run();
                pedItem.bind(1, nextOrder);
                pedItem.bind(2, m);
                pedItem.bind(3, w);
                pedItem.bind(4, q);
                pedItem.bind(5, rng.chance(0.2) ? roundQty(q / 2, measured) : 0.0);
                pedItem.run();
                ++nextOrder;
            }
            // Drawn independently of the order above, so a record can have an order, a
            // requisition, both or neither. The quantity follows the same rule.
            if ((shortage && rng.chance(0.25)) || rng.chance(0.02)) {
                const bool open = shortage || rng.chance(0.3);
                const double q = roundQty(std::max(mx - s, 1.0), measured);
                sol.bind(1, nextRequisition);
                sol.bind(2, company);
                sol.bind(3, dt(today.addDays(-rng.below(20)), 8 * 3600 + rng.below(9 * 3600)));
                sol.bind(4, rng.pick(kPeople));
                sol.bind(5, open ? "A" : "F");
                sol.run();
                solItem.bind(1, nextRequisition);
                solItem.bind(2, m);
                solItem.bind(3, w);
                solItem.bind(4, q);
                solItem.bind(5, 0.0);
                solItem.run();
                ++nextRequisition;
            }
        }
    }

    // Accounting entries the on-line accounting refuses: a demo of the inconsistency list
    // (VORNE.PKG_SIMULACAO.FALHAR_PROXIMA('CTB_ONLINE') makes the next accounting run).
    {
        Statement falha(h, QStringLiteral(
            "INSERT INTO VORNE_FIS.FALHA_CONTABILIZACAO (ID_FALHA, CODIGO_EMPRESA, DATA, CHAVE, "
            "ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
        struct Falha {
            const char *especie, *documento, *descricao;
        };
        static const Falha kFalhas[] = {
            {"NF Entrada", "NF-000123", "Conta contábil do fornecedor não parametrizada."},
            {"Requisição", "REQ-000045", "Centro de custo inativo para o almoxarifado."},
            {"NF Entrada", "NF-000131",
             "Histórico padrão inexistente para a operação fiscal 1.102.\n\nVerifique o cadastro de "
             "operações fiscais e a parametrização contábil da empresa antes de reprocessar o "
             "lançamento; enquanto isso o documento permanece pendente de contabilização e não "
             "entra no balancete do período, nem no razão analítico das contas envolvidas."},
            {"Ajuste", "INV-000007", "Período contábil fechado para a data do lançamento."},
        };
        int id = 0;
        for (const Falha &f : kFalhas) {
            ++id;
            falha.bind(1, id);
            // Spreads the entries over the companies in turn: with 3 companies, the four entries
            // go to 1, 2, 3 and 1. The dates go back one day per entry, starting from yesterday.
            falha.bind(2, 1 + (id - 1) % nCompanies);
            falha.bind(3, dt(today.addDays(-id), 0));
            falha.bind(4, 5000 + id);
            falha.bind(5, QString::fromUtf8(f.especie));
            falha.bind(6, QString::fromUtf8(f.documento));
            falha.bind(7, QString::fromUtf8(f.descricao));
            falha.run();
        }
    }

    // Accounts: the demo users and the role the plug-in enables.
    result.role = QStringLiteral("VORNE_USER");
    // The passwords are requested without rng, so they take nothing from the seeded sequence and
    // do not follow from options.seed.
    result.rolePassword = randomPassword();
    setRolePassword(h, result.role, result.rolePassword, options.passwordIterations);
    QList<int> all;
    for (int c = 1; c <= nCompanies; ++c)
        all << c;
    // The accounts differ in the companies they may use: all, only the first, or the first two.
    // The min keeps the third account within the list when there is a single company.
    const QList<DemoUser> users = {
        {QStringLiteral("DEMO"), QStringLiteral("Usuário de Demonstração"), randomPassword(), all},
        {QStringLiteral("ALMOXARIFE"), QString::fromUtf8(kPeople[0]), randomPassword(), {1}},
        {QStringLiteral("COMPRADOR"), QString::fromUtf8(kPeople[1]), randomPassword(),
         all.mid(0, std::min(2, nCompanies))},
        // The only account that may change accounts, roles, grants and companies.
        {QStringLiteral("ADMINISTRADOR"), QStringLiteral("Administrador do Banco"), randomPassword(), all},
    };
    grantAdministrator(h, QStringLiteral("ADMINISTRADOR"));
    for (const DemoUser &u : users) {
        addUser(h, u.user, u.fullName, u.password, options.passwordIterations);
        grantRole(h, u.user, result.role);
        for (int c : u.companies)
            grantCompany(h, u.user, c);
    }
    // Returns the clear passwords with the users, so that the caller can show or store them.
    result.users = users;

    // ANALYZE follows the commit so that the query planner's statistics describe the full tables.
    // The switch to WAL also has to wait for it, since SQLite refuses to change to that mode
    // inside a transaction.
    db.exec(QStringLiteral("COMMIT"));
    for (const QString &s : schemaNames())
        db.exec(QStringLiteral("ANALYZE %1").arg(s));
    // Readers keep their snapshot while a writer commits; the mode stays with the file.
    for (const QString &s : schemaNames())
        db.exec(QStringLiteral("PRAGMA %1.journal_mode = WAL").arg(s));
    return result;
}

} // namespace vorne::erp
