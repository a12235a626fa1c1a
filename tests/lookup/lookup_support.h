#pragma once
// The lookup tests' database and the helpers that drive a modal dialog with real events.
//
// One ERP folder per test program, with the data module's connection "Data_Base" on it and
// these rows (the names cover the texts the search must treat as plain data):
//   materials 1-12 (NOME): see lookup_support.cpp; families 1-3; warehouses 1-3 (3 inactive).

#include <QDialog>
#include <QHeaderView>
#include <QString>
#include <QTest>
#include <QVariant>

#include <functional>

namespace vorne::ui { class DataGrid; }

namespace lookuptest {

// Creates the folder, its rows and the data module once.
void prepararBanco();
// The number of materials, read on a connection of its own (the table is still there).
int totalMateriais();

// Runs `passos` inside the dialog's modal loop once it is shown and active. A dialog the
// steps leave open is cancelled and the test fails, so a broken step cannot hang the run.
void aoMostrar(QDialog *janela, std::function<void()> passos);

// Real events to whatever has the focus.
void tecla(Qt::Key key, Qt::KeyboardModifiers mod = Qt::NoModifier);
void digitar(const QString &texto);
void clicarTitulo(vorne::ui::DataGrid *grid, int coluna);
void clicarDuasVezes(vorne::ui::DataGrid *grid, int linha, int coluna);
void clicarCelula(vorne::ui::DataGrid *grid, int linha, int coluna);

// The grid's values of one column, as text, in the order shown.
QStringList coluna(vorne::ui::DataGrid *grid, int c);

} // namespace lookuptest
