// Text replacement used to complete report statements from their saved text.
#include <gtest/gtest.h>

#include "data/U_VORNE.h"

namespace {

struct Caso {
    const char *nome;
    QString texto, antigo, novo, esperado;
};

class SubstituirTexto : public ::testing::TestWithParam<Caso> {};

TEST_P(SubstituirTexto, ReplacesLeftToRight)
{
    const Caso &c = GetParam();
    EXPECT_EQ(U_VORNE::SubstituirTexto(c.texto, c.antigo, c.novo), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SubstituirTexto,
    ::testing::Values(
        // Both markers go, the text around them stays byte for byte.
        Caso{"marcador_duas_vezes", "A /*FILTRO*/ B /*FILTRO*/ C", "/*FILTRO*/", "", "A  B  C"},
        // An empty search text never matches (and must not loop).
        Caso{"antigo_vazio", "SELECT 1", "", "X", "SELECT 1"},
        // Replaced text is not searched again, so a replacement holding the search text is safe.
        Caso{"novo_contem_antigo", "a:ORDEMb", ":ORDEM", ":ORDEM, :ORDEM", "a:ORDEM, :ORDEMb"},
        // Occurrences do not overlap: "aaa" holds one "aa" followed by a lone "a".
        Caso{"sem_sobreposicao", "aaa", "aa", "b", "ba"},
        // Case matters.
        Caso{"maiusculas", "filtro /*FILTRO*/", "/*filtro*/", "x", "filtro /*FILTRO*/"},
        Caso{"inicio_e_fim", ":X meio :X", ":X", "1", "1 meio 1"},
        Caso{"nenhuma_ocorrencia", "abc", "z", "y", "abc"},
        Caso{"texto_vazio", "", "a", "b", ""}),
    [](const ::testing::TestParamInfo<Caso> &info) { return std::string(info.param.nome); });

} // namespace
