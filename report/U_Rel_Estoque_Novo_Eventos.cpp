// TF_Rel_Estoque_Novo: its handlers wired to the controls, and the window's own reactions
// (showing, report kind, breaks, family and group changes, F3 in a code field).

#include "report/U_Rel_Estoque_Novo.h"
#include "report/U_Rel_Estoque_Novo_p.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

#include "platform/widgets/guarded.h"
#include "platform/widgets/numberedit.h"

using namespace U_Rel_Estoque_Novo_p;

// Ties the window's controls to its handler methods and holds the reactions of the window itself.
// LigarEventos uses the control pointers as it runs, so the controls must exist before it is
// called. Clicks on the kind buttons change the title, the two break boxes keep at least one of
// them checked after a click, and a new family or group clears the chosen material. F3 in a code
// field goes through the click of its lookup button, so key and mouse share one path. FormShow
// keeps the query texts that PrepararRelatorio starts from.
void TF_Rel_Estoque_Novo::LigarEventos()
{
    using vorne::ui::connectGuarded;
    connectGuarded(rbMinimo, &QRadioButton::clicked, this, [this] { rbMinimoClick(rbMinimo); });
    connectGuarded(rbMaximo, &QRadioButton::clicked, this, [this] { rbMaximoClick(rbMaximo); });
    connectGuarded(rbAmbos, &QRadioButton::clicked, this, [this] { rbAmbosClick(rbAmbos); });
    // Qt emits clicked for the user's click but not for setChecked, so when one break box checks
    // the other, the other's handler does not run in turn.
    connectGuarded(cbAlmoxarifado, &QCheckBox::clicked, this,
                   [this] { cbAlmoxarifadoClick(cbAlmoxarifado); });
    connectGuarded(cbFamiliaGrupo, &QCheckBox::clicked, this,
                   [this] { cbFamiliaGrupoClick(cbFamiliaGrupo); });

    setExitHandler(Edit5, [this] { Edit5Exit(Edit5); });
    setExitHandler(Edit1, [this] { Edit1Exit(Edit1); });
    setExitHandler(edtEndereco, [this] { edtEnderecoExit(edtEndereco); });
    setExitHandler(Edit2, [this] { Edit2Exit(Edit2); });
    setExitHandler(Edit3, [this] { Edit3Exit(Edit3); });
    setExitHandler(Edit4, [this] { Edit4Exit(Edit4); });
    setExitHandler(edtMaterial, [this] { edtMaterialExit(edtMaterial); });

    // textChanged also fires when the text is changed from code, so a family or group filled in by
    // the program clears the material just as a typed one does.
    connectGuarded(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(Edit2); });
    connectGuarded(Edit3, &QLineEdit::textChanged, this, [this] { Edit3Change(Edit3); });

    using KeyDown = void (TF_Rel_Estoque_Novo::*)(QObject *, int &, Qt::KeyboardModifiers);
    const std::pair<QWidget *, KeyDown> teclas[] = {
        {Edit5, &TF_Rel_Estoque_Novo::Edit5KeyDown},
        {Edit1, &TF_Rel_Estoque_Novo::Edit1KeyDown},
        {edtEndereco, &TF_Rel_Estoque_Novo::edtEnderecoKeyDown},
        {Edit2, &TF_Rel_Estoque_Novo::Edit2KeyDown},
        {Edit3, &TF_Rel_Estoque_Novo::Edit3KeyDown},
        {Edit4, &TF_Rel_Estoque_Novo::Edit4KeyDown},
        {edtMaterial, &TF_Rel_Estoque_Novo::edtMaterialKeyDown},
    };
    for (const auto &[campo, manipulador] : teclas) {
        // The field and the method pointer are captured by value, because teclas is gone by the
        // time a key arrives. The handler works on a local copy of the key: F3 comes back as 0 and
        // the lambda returns true, while a letter comes back unchanged and gives false.
        setKeyHandler(campo, [this, campo, manipulador](QKeyEvent *e) {
            int key = e->key();
            (this->*manipulador)(campo, key, e->modifiers());
            // The handler sets the key to 0 when it has used it.
            return key == 0;
        });
    }

    connectGuarded(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(SpeedButton5); });
    connectGuarded(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(SpeedButton1); });
    connectGuarded(btnEndereco, &QToolButton::clicked, this, [this] { btnEnderecoClick(btnEndereco); });
    connectGuarded(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(SpeedButton2); });
    connectGuarded(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(SpeedButton3); });
    connectGuarded(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(SpeedButton4); });
    connectGuarded(btnMaterial, &QToolButton::clicked, this, [this] { btnMaterialClick(btnMaterial); });
}

// ---------------------------------------------------------------------------------------------
// Showing, kind and breaks

void TF_Rel_Estoque_Novo::formShow()
{
    FormShow(this);
}

void TF_Rel_Estoque_Novo::FormShow(QObject *Sender)
{
    // The base is named explicitly: a plain formShow() would reach the override above, which calls
    // FormShow again without end.
    TF_Print_Form::formShow();
    rbMinimoClick(Sender);
    // PrepararRelatorio writes order and filter into the text of the queries themselves, so it
    // needs these copies, with their placeholders, to start from.
    SQL = Q_Relatorio.text();
    SQL_Familia = Q_Relatorio_Familia.text();
    // The index counts from 0, so this picks the third entry; the run reads the entry's text, not
    // its index.
    ComboBox1->setCurrentIndex(2);
}

void TF_Rel_Estoque_Novo::rbMinimoClick(QObject *)
{
    setWindowTitle(QStringLiteral("Relatório Estoque Mínimo"));
}

void TF_Rel_Estoque_Novo::rbMaximoClick(QObject *)
{
    setWindowTitle(QStringLiteral("Relatório Estoque Máximo"));
}

void TF_Rel_Estoque_Novo::rbAmbosClick(QObject *)
{
    setWindowTitle(QStringLiteral("Relatório Estoque"));
}

void TF_Rel_Estoque_Novo::cbAlmoxarifadoClick(QObject *)
{
    // Unchecking this box while the other is already off would leave no break at all, so the other
    // is switched on. cbFamiliaGrupoClick does the same the other way round.
    if (!cbAlmoxarifado->isChecked())
        cbFamiliaGrupo->setChecked(true);
}

void TF_Rel_Estoque_Novo::cbFamiliaGrupoClick(QObject *)
{
    if (!cbFamiliaGrupo->isChecked())
        cbAlmoxarifado->setChecked(true);
}

void TF_Rel_Estoque_Novo::Edit2Change(QObject *)
{
    // A material chosen under the previous family may not belong to the new one. The name label is
    // reset by hand, because the handlers wired to edtMaterial here run only on leaving the field
    // or on a key.
    edtMaterial->setValue(0);
    lblNomeMaterial->setText(Todos);
}

void TF_Rel_Estoque_Novo::Edit3Change(QObject *)
{
    edtMaterial->setValue(0);
    lblNomeMaterial->setText(Todos);
}

// ---------------------------------------------------------------------------------------------
// F3 in a code field opens its lookup, whatever the modifiers

void TF_Rel_Estoque_Novo::Edit5KeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        // Zeroing the key tells the lambda in LigarEventos that it was used. This happens even if
        // the button is disabled, in which case click() does nothing.
        Key = 0;
        SpeedButton5->click();
    }
}

void TF_Rel_Estoque_Novo::Edit1KeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        SpeedButton1->click();
    }
}

void TF_Rel_Estoque_Novo::edtEnderecoKeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        btnEndereco->click();
    }
}

void TF_Rel_Estoque_Novo::Edit2KeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        SpeedButton2->click();
    }
}

void TF_Rel_Estoque_Novo::Edit3KeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        SpeedButton3->click();
    }
}

void TF_Rel_Estoque_Novo::Edit4KeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        SpeedButton4->click();
    }
}

void TF_Rel_Estoque_Novo::edtMaterialKeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        btnMaterial->click();
    }
}
