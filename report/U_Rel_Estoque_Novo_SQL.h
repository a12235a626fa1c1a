/*
 * Both statements compute stock, consumption and pending quantities in an inner query T, from
 * which the outer query derives the duration and the distance to the minimum. Filter codes of 0
 * compare a column with itself and so let its non-null values through. :FLAG keeps rows at or
 * below the minimum ('MI'), at or above the maximum ('MA'), or without a limit test ('T'). With
 * stock 90 and consumption 60, DURACAO is 1.5 for 'M' and 45 otherwise; consumption 0 gives 0. The
 * family statement leaves the warehouse out of its columns and merges equal rows through GROUP BY.
 */
#pragma once
// The design-time SQL texts of the two report queries of TF_Rel_Estoque_Novo (Q_Relatorio and
// Q_Relatorio_Familia), markers "/*FILTRO*/" and ":ORDEM" not yet replaced, and the texts a
// run puts in place of the markers. The window runs exactly these; the ERP tests and the
// benchmarks include them so that they check what the window runs.

#include <QString>
#include <QStringList>

namespace U_Rel_Estoque_Novo_SQL {

// Q_Relatorio: one row per stock record, grouped by warehouse and family/group.
inline const QStringList Q_Relatorio = {
    QStringLiteral("SELECT  T.*,"),
    QStringLiteral("        DECODE(T.MEDIA_CONSUMO_MAXIMO,0,0,DECODE(:DURACAO,'M',ROUND((T.ESTOQUE / T.MEDIA_CONSUMO_MAXIMO),3),ROUND(((T.ESTOQUE * 30) / T.MEDIA_CONSUMO_MAXIMO),3))) DURACAO,"),
    QStringLiteral("        NVL(ESTOQUE, 0) - NVL(ESTOQUE_MINIMO, 0) AS QTDE_P_ESTOQUE_MINIMO"),
    QStringLiteral("  FROM (SELECT USER USUARIO,"),
    QStringLiteral("               ALMOXARIFADO.CODIGO_EMPRESA,"),
    QStringLiteral("               ALMOXARIFADO.CODIGO_ALMOXARIFADO,"),
    QStringLiteral("               ALMOXARIFADO.NOME NOME_ALMOXARIFADO,"),
    QStringLiteral("               TO_CHAR(ALMOXARIFADO.CODIGO_ALMOXARIFADO || ' - ' || ALMOXARIFADO.NOME) DESCRICAO_ALMOXARIFADO,"),
    QStringLiteral("               FAMILIA.CODIGO_FAMILIA,"),
    QStringLiteral("               FAMILIA.NOME NOME_FAMILIA,"),
    QStringLiteral("               TO_CHAR(FAMILIA.CODIGO_FAMILIA || ' - ' || FAMILIA.NOME) DESCRICAO_FAMILIA,"),
    QStringLiteral("               GRUPO.CODIGO_GRUPO,"),
    QStringLiteral("               GRUPO.NOME NOME_GRUPO,"),
    QStringLiteral("               TO_CHAR(GRUPO.CODIGO_GRUPO || ' - ' || GRUPO.NOME) DESCRICAO_GRUPO,"),
    QStringLiteral("               TO_CHAR(FAMILIA.NOME || ' - ' || GRUPO.NOME) FAMILIA_GRUPO,"),
    QStringLiteral("               MATERIAL.CODIGO_MATERIAL,"),
    QStringLiteral("               MATERIAL.NOME,"),
    QStringLiteral("               ROUND(ESTOQUE.ESTOQUE_MINIMO,3) ESTOQUE_MINIMO,"),
    QStringLiteral("               ROUND(ESTOQUE.ESTOQUE_MAXIMO,3) ESTOQUE_MAXIMO,"),
    QStringLiteral("               VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(MATERIAL.CODIGO_MATERIAL, ALMOXARIFADO.CODIGO_ALMOXARIFADO,SYSDATE) ESTOQUE,"),
    QStringLiteral("               MATERIAL.CODIGO_UNIDADE_MEDIDA UND,"),
    QStringLiteral("               MATERIAL.XYZ,"),
    QStringLiteral("               MATERIAL.CODIGO_IDENTIFICACAO,"),
    QStringLiteral("               ROUND(VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES(MATERIAL.CODIGO_MATERIAL,:DATA_INICIAL,:DATA_FINAL,:MESES,ALMOXARIFADO.CODIGO_ALMOXARIFADO),3) MEDIA_CONSUMO_MAXIMO,"),
    QStringLiteral("               VORNE_MAT.F_QUANTIDADE_PENDENTE(MATERIAL.CODIGO_MATERIAL,ALMOXARIFADO.CODIGO_ALMOXARIFADO,ALMOXARIFADO.CODIGO_EMPRESA,:DATA_BASE) QUANTIDADE_PENDENTE,"),
    QStringLiteral("               VORNE_MAT.F_QUANTIDADE_SOLICITADA(MATERIAL.CODIGO_MATERIAL,ALMOXARIFADO.CODIGO_ALMOXARIFADO,ALMOXARIFADO.CODIGO_EMPRESA,:DATA_BASE) QUANTIDADE_SOLICITADA,"),
    QStringLiteral("               E.DESCRICAO"),
    QStringLiteral("          FROM VORNE_MAT.MATERIAL,"),
    QStringLiteral("               VORNE_MAT.ALMOXARIFADO,"),
    QStringLiteral("               VORNE_MAT.GRUPO,"),
    QStringLiteral("               VORNE_MAT.FAMILIA,"),
    QStringLiteral("               VORNE_MAT.ESTOQUE,"),
    QStringLiteral("               VORNE_MAT.ENDERECO_ALMOXARIFADO E"),
    QStringLiteral("         WHERE MATERIAL.CODIGO_MATERIAL = ESTOQUE.CODIGO_MATERIAL"),
    QStringLiteral("           AND ESTOQUE.CODIGO_ALMOXARIFADO = ALMOXARIFADO.CODIGO_ALMOXARIFADO"),
    QStringLiteral("           AND MATERIAL.CODIGO_FAMILIA = FAMILIA.CODIGO_FAMILIA"),
    QStringLiteral("           AND MATERIAL.CODIGO_GRUPO = GRUPO.CODIGO_GRUPO"),
    QStringLiteral("           AND GRUPO.CODIGO_FAMILIA = FAMILIA.CODIGO_FAMILIA"),
    QStringLiteral("           AND E.ID_ENDERECO_ALMOXARIFADO(+) = ESTOQUE.ID_ENDERECO_ALMOXARIFADO"),
    QStringLiteral("           AND ALMOXARIFADO.CODIGO_EMPRESA = DECODE(:EMPRESA, 0, ALMOXARIFADO.CODIGO_EMPRESA, :EMPRESA)"),
    QStringLiteral("           AND ALMOXARIFADO.CODIGO_ALMOXARIFADO = DECODE(:CODIGO_ALMOXARIFADO, 0, ALMOXARIFADO.CODIGO_ALMOXARIFADO, :CODIGO_ALMOXARIFADO)"),
    QStringLiteral("           AND FAMILIA.CODIGO_FAMILIA = DECODE(:CODIGO_FAMILIA, 0, FAMILIA.CODIGO_FAMILIA, :CODIGO_FAMILIA)"),
    QStringLiteral("           AND GRUPO.CODIGO_GRUPO = DECODE(:CODIGO_GRUPO, 0, GRUPO.CODIGO_GRUPO, :CODIGO_GRUPO)"),
    QStringLiteral("           AND MATERIAL.CODIGO_MATERIAL = DECODE(:CODIGO_MATERIAL, 0, MATERIAL.CODIGO_MATERIAL, :CODIGO_MATERIAL)"),
    QStringLiteral("           AND MATERIAL.CODIGO_IDENTIFICACAO = DECODE(:IDENTIFICACAO, 0, MATERIAL.CODIGO_IDENTIFICACAO, :IDENTIFICACAO)"),
    QStringLiteral("           AND MATERIAL.XYZ IN (:X, :Y, :Z)"),
    QStringLiteral("           AND NVL(ESTOQUE.ID_ENDERECO_ALMOXARIFADO,0) = DECODE(:ID_ENDERECO_ALMOXARIFADO, 0  ,NVL( ESTOQUE.ID_ENDERECO_ALMOXARIFADO ,0) ,:ID_ENDERECO_ALMOXARIFADO)"),
    QStringLiteral("           AND :tipo = NVL((select max(h.tipo)"),
    QStringLiteral("                              from vorne_mat.historico_bloqueio_material h"),
    QStringLiteral("                             where h.codigo_material = MATERIAL.codigo_material"),
    QStringLiteral("                               and h.data = (select max(data)"),
    QStringLiteral("                                               from vorne_mat.historico_bloqueio_material"),
    QStringLiteral("                                              where codigo_material = MATERIAL.codigo_material)),'D')"),
    QStringLiteral("/*FILTRO*/"),
    QStringLiteral("       ) T"),
    QStringLiteral(" WHERE (((T.ESTOQUE <= T.ESTOQUE_MINIMO) AND (:FLAG = 'MI'))"),
    QStringLiteral("    OR ((T.ESTOQUE >= T.ESTOQUE_MAXIMO) AND (:FLAG = 'MA'))"),
    QStringLiteral("    OR ((T.ESTOQUE = T.ESTOQUE) AND (:FLAG = 'T')))"),
    QStringLiteral("ORDER BY :ORDEM"),
};

// Q_Relatorio_Familia: rows per material, grouped by family/group only.
inline const QStringList Q_Relatorio_Familia = {
    QStringLiteral("SELECT USUARIO, CODIGO_EMPRESA, CODIGO_FAMILIA, NOME_FAMILIA, DESCRICAO_FAMILIA,"),
    QStringLiteral("       CODIGO_GRUPO, NOME_GRUPO, DESCRICAO_GRUPO, FAMILIA_GRUPO, CODIGO_MATERIAL, NOME,"),
    QStringLiteral("       UND, XYZ, CODIGO_IDENTIFICACAO, ESTOQUE_MINIMO, ESTOQUE_MAXIMO, ESTOQUE,"),
    QStringLiteral("       MEDIA_CONSUMO_MAXIMO, QUANTIDADE_PENDENTE,"),
    QStringLiteral("       DECODE(T.MEDIA_CONSUMO_MAXIMO,0,0,DECODE(:DURACAO,'M',ROUND((T.ESTOQUE / T.MEDIA_CONSUMO_MAXIMO),3),ROUND(((T.ESTOQUE * 30) / T.MEDIA_CONSUMO_MAXIMO),3))) DURACAO,"),
    QStringLiteral("       NVL(ESTOQUE, 0) - NVL(ESTOQUE_MINIMO, 0) AS QTDE_P_ESTOQUE_MINIMO,"),
    QStringLiteral("       QUANTIDADE_SOLICITADA, DESCRICAO"),
    QStringLiteral("  FROM (SELECT USER USUARIO,"),
    QStringLiteral("               ALMOXARIFADO.CODIGO_EMPRESA,"),
    QStringLiteral("               ALMOXARIFADO.CODIGO_ALMOXARIFADO,"),
    QStringLiteral("               FAMILIA.CODIGO_FAMILIA,"),
    QStringLiteral("               FAMILIA.NOME NOME_FAMILIA,"),
    QStringLiteral("               TO_CHAR(FAMILIA.CODIGO_FAMILIA || ' - ' || FAMILIA.NOME) DESCRICAO_FAMILIA,"),
    QStringLiteral("               GRUPO.CODIGO_GRUPO,"),
    QStringLiteral("               GRUPO.NOME NOME_GRUPO,"),
    QStringLiteral("               TO_CHAR(GRUPO.CODIGO_GRUPO || ' - ' || GRUPO.NOME) DESCRICAO_GRUPO,"),
    QStringLiteral("               TO_CHAR(FAMILIA.NOME || ' - ' || GRUPO.NOME) FAMILIA_GRUPO,"),
    QStringLiteral("               MATERIAL.CODIGO_MATERIAL,"),
    QStringLiteral("               MATERIAL.NOME,"),
    QStringLiteral("               ROUND(ESTOQUE.ESTOQUE_MINIMO,3) ESTOQUE_MINIMO,"),
    QStringLiteral("               ROUND(ESTOQUE.ESTOQUE_MAXIMO,3) ESTOQUE_MAXIMO,"),
    QStringLiteral("               DECODE(:CODIGO_ALMOXARIFADO,0,VORNE_MAT.ESTOQUE_ATUAL(MATERIAL.CODIGO_MATERIAL, sysdate,ALMOXARIFADO.CODIGO_EMPRESA),VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(MATERIAL.CODIGO_MATERIAL, ALMOXARIFADO.CODIGO_ALMOXARIFADO,SYSDATE))  ESTOQUE,"),
    QStringLiteral("               MATERIAL.CODIGO_UNIDADE_MEDIDA UND,"),
    QStringLiteral("               MATERIAL.XYZ,"),
    QStringLiteral("               MATERIAL.CODIGO_IDENTIFICACAO,"),
    QStringLiteral("               ROUND(VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES(MATERIAL.CODIGO_MATERIAL,:DATA_INICIAL,:DATA_FINAL,:MESES,:CODIGO_ALMOXARIFADO),3) MEDIA_CONSUMO_MAXIMO,"),
    QStringLiteral("               VORNE_MAT.F_QUANTIDADE_PENDENTE(MATERIAL.CODIGO_MATERIAL,:CODIGO_ALMOXARIFADO,ALMOXARIFADO.CODIGO_EMPRESA,:DATA_BASE) QUANTIDADE_PENDENTE,"),
    QStringLiteral("               VORNE_MAT.F_QUANTIDADE_SOLICITADA(MATERIAL.CODIGO_MATERIAL,ALMOXARIFADO.CODIGO_ALMOXARIFADO,ALMOXARIFADO.CODIGO_EMPRESA,:DATA_BASE) QUANTIDADE_SOLICITADA,"),
    QStringLiteral("               E.DESCRICAO"),
    QStringLiteral("          FROM VORNE_MAT.MATERIAL,"),
    QStringLiteral("               VORNE_MAT.ALMOXARIFADO,"),
    QStringLiteral("               VORNE_MAT.GRUPO,"),
    QStringLiteral("               VORNE_MAT.FAMILIA,"),
    QStringLiteral("               VORNE_MAT.ESTOQUE,"),
    QStringLiteral("               VORNE_MAT.ENDERECO_ALMOXARIFADO E"),
    QStringLiteral("         WHERE MATERIAL.CODIGO_MATERIAL = ESTOQUE.CODIGO_MATERIAL"),
    QStringLiteral("           AND ESTOQUE.CODIGO_ALMOXARIFADO = ALMOXARIFADO.CODIGO_ALMOXARIFADO"),
    QStringLiteral("           AND MATERIAL.CODIGO_FAMILIA = FAMILIA.CODIGO_FAMILIA"),
    QStringLiteral("           AND MATERIAL.CODIGO_GRUPO = GRUPO.CODIGO_GRUPO"),
    QStringLiteral("           AND GRUPO.CODIGO_FAMILIA = FAMILIA.CODIGO_FAMILIA"),
    QStringLiteral("           AND E.ID_ENDERECO_ALMOXARIFADO(+) = ESTOQUE.ID_ENDERECO_ALMOXARIFADO"),
    QStringLiteral("           AND ALMOXARIFADO.CODIGO_EMPRESA = DECODE(:EMPRESA, 0, ALMOXARIFADO.CODIGO_EMPRESA, :EMPRESA)"),
    QStringLiteral("           AND ALMOXARIFADO.CODIGO_ALMOXARIFADO = DECODE(:CODIGO_ALMOXARIFADO, 0, ALMOXARIFADO.CODIGO_ALMOXARIFADO, :CODIGO_ALMOXARIFADO)"),
    QStringLiteral("           AND FAMILIA.CODIGO_FAMILIA = DECODE(:CODIGO_FAMILIA, 0, FAMILIA.CODIGO_FAMILIA, :CODIGO_FAMILIA)"),
    QStringLiteral("           AND GRUPO.CODIGO_GRUPO = DECODE(:CODIGO_GRUPO, 0, GRUPO.CODIGO_GRUPO, :CODIGO_GRUPO)"),
    QStringLiteral("           AND MATERIAL.CODIGO_MATERIAL = DECODE(:CODIGO_MATERIAL, 0, MATERIAL.CODIGO_MATERIAL, :CODIGO_MATERIAL)"),
    QStringLiteral("           AND MATERIAL.CODIGO_IDENTIFICACAO = DECODE(:IDENTIFICACAO, 0, MATERIAL.CODIGO_IDENTIFICACAO, :IDENTIFICACAO)"),
    QStringLiteral("           AND NVL(ESTOQUE.ID_ENDERECO_ALMOXARIFADO,0) = DECODE(:ID_ENDERECO_ALMOXARIFADO, 0  ,NVL( ESTOQUE.ID_ENDERECO_ALMOXARIFADO ,0) ,:ID_ENDERECO_ALMOXARIFADO)"),
    QStringLiteral("           AND MATERIAL.XYZ IN (:X, :Y, :Z)"),
    QStringLiteral("           AND :tipo = NVL((select max(h.tipo)"),
    QStringLiteral("                              from vorne_mat.historico_bloqueio_material h"),
    QStringLiteral("                             where h.codigo_material = MATERIAL.codigo_material"),
    QStringLiteral("                               and h.data = (select max(data)"),
    QStringLiteral("                                               from vorne_mat.historico_bloqueio_material"),
    QStringLiteral("                                              where codigo_material = h.codigo_material)),'D')"),
    QStringLiteral("/*FILTRO*/"),
    QStringLiteral("       ) T"),
    QStringLiteral(" WHERE (((T.ESTOQUE <= T.ESTOQUE_MINIMO) AND (:FLAG = 'MI'))"),
    QStringLiteral("    OR ((T.ESTOQUE >= T.ESTOQUE_MAXIMO) AND (:FLAG = 'MA'))"),
    QStringLiteral("    OR ((T.ESTOQUE = T.ESTOQUE) AND (:FLAG = 'T')))"),
    QStringLiteral(" GROUP BY USUARIO, CODIGO_EMPRESA, CODIGO_FAMILIA, NOME_FAMILIA, DESCRICAO_FAMILIA,"),
    QStringLiteral("          CODIGO_GRUPO, NOME_GRUPO, DESCRICAO_GRUPO, FAMILIA_GRUPO, CODIGO_MATERIAL, NOME,"),
    QStringLiteral("          UND, XYZ, CODIGO_IDENTIFICACAO, ESTOQUE_MINIMO, ESTOQUE_MAXIMO, ESTOQUE,"),
    QStringLiteral("          MEDIA_CONSUMO_MAXIMO, QUANTIDADE_PENDENTE, QUANTIDADE_SOLICITADA, DESCRICAO"),
    QStringLiteral("ORDER BY  CODIGO_FAMILIA, CODIGO_GRUPO, CODIGO_MATERIAL"),
};

// Replacements of "/*FILTRO*/" by report kind.
inline const QString FiltroMinimo =
    QStringLiteral(" AND DECODE(:IGNORA_ZERO, 1, ESTOQUE.ESTOQUE_MINIMO, 1) > 0 ");
// With :IGNORA_ZERO = 1 the DECODE yields the stored maximum: 250 passes, while 0 or null drops
// the row. With another value it yields 1, and 1 > 0 lets each row through. The text begins with
// AND because the marker stands after the last condition of the inner WHERE. It has to go there:
// inside, ESTOQUE is the table with the limits, whereas in the outer query T.ESTOQUE is the
// computed stock. The parameter :IGNORA_ZERO enters the statement only with one of these filter
// texts, so it can be bound only after the marker has been replaced.
inline const QString FiltroMaximo =
    QStringLiteral(" AND DECODE(:IGNORA_ZERO, 1, ESTOQUE.ESTOQUE_MAXIMO, 1) > 0 ");
// Both limits must be above zero when :IGNORA_ZERO is 1, so a record with minimum 10 and maximum 0
// is dropped here although FiltroMinimo alone would keep it. The parameter occurs twice under one
// name and stands for the same value in both places. A change to the zero rule has to be made in
// all three filter texts, because this one repeats the other two conditions instead of being built
// from them.
inline const QString FiltroAmbos = QStringLiteral(
    " AND DECODE(:IGNORA_ZERO, 1, ESTOQUE.ESTOQUE_MINIMO, 1) > 0  AND DECODE(:IGNORA_ZERO, 1, ESTOQUE.ESTOQUE_MAXIMO, 1) > 0 ");

// Replacement of ":ORDEM" (material query only): warehouse, family and group when both
// breaks are checked, the warehouse alone otherwise; then the sort key, "CODIGO_MATERIAL" or
// "NOME".
inline QString Ordem(bool FamiliaGrupo, const QString &Chave)
{
    // Ordem(true, "NOME") gives "CODIGO_ALMOXARIFADO, CODIGO_FAMILIA, CODIGO_GRUPO, NOME"; with
    // false, family and group drop out and materials sort straight within the warehouse. The break
    // columns come first so that rows of one break stay together; with the sort key in front, a
    // warehouse would be split into many pieces. The result must be put into the text and not
    // bound as a parameter, since a bound value in ORDER BY is a constant and sorts nothing. Chave
    // enters the statement as it stands, so it must name a column that the query returns.
    return FamiliaGrupo ? QStringLiteral("CODIGO_ALMOXARIFADO, CODIGO_FAMILIA, CODIGO_GRUPO, ") + Chave
                        : QStringLiteral("CODIGO_ALMOXARIFADO, ") + Chave;
}

} // namespace U_Rel_Estoque_Novo_SQL
