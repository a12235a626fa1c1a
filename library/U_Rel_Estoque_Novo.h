#pragma once
// The stock minimum/maximum report window. This version only says that the report is not
// available yet; its filters, queries and layouts replace it.

#include "forms/U_Print_Form.h"

class QLabel;

class TF_Rel_Estoque_Novo : public TF_Print_Form {
    Q_OBJECT
public:
    explicit TF_Rel_Estoque_Novo(QWidget *parent = nullptr);

    QLabel *Label_Aviso;
};
