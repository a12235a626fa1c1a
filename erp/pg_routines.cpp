// The ERP's stored routines on PostgreSQL: the same results as routines.cpp gives on SQLite,
// as PL/pgSQL functions and procedures named as the translator prints Oracle's names
// (SCHEMA.PACKAGE.NAME is schema.package__name). Those that read tables the caller may not
// (movements, orders, accounts, wordings) run with their owner's rights (SECURITY DEFINER),
// all with a pinned search_path and every name qualified.
//
// Session state lives in the session's custom settings (vorne.empresa, vorne.nls). Two
// pieces must outlive a rolled-back statement, as package state does in the ERP: the armed
// simulated failure and "the last accounting failed" are raised together with an error that
// rolls back everything the statement set, settings included. They are session-level
// advisory locks (shared, so sessions never wait on each other), which a rollback does not
// release; a setting beside them only spares the lock table a look on every call.

#include "erp/pg_erp.h"

namespace vorne::erp::pg {

namespace {

// Order matters: PostgreSQL by default checks a LANGUAGE sql body at creation, so falhas_da_sessao
// must follow pkg_vorne__get_empresa and prova_papel must follow the table chave_papel. PL/pgSQL
// bodies look up tables and functions when they run. Stock is worked backwards from the stored
// balance: with saldo 100 and later movements of 5 with tipo 'S' and 20 with another tipo, the sum
// is -5 + 20 = 15 and the result 85. Periods end before the next midnight, so a data_final of 31
// January at any hour includes that whole day. Pending quantities are floored per item, so 12
// received of 10 counts 0, not -2.
const char *const kRoutines = R"SQL(
-- The session's key for its rows of the session tables: made at its first use, random, so
-- no other session can name it.
CREATE FUNCTION vorne.sessao() RETURNS text LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce(nullif(current_setting('vorne.sessao', true), ''),
                  set_config('vorne.sessao', pg_backend_pid() || ':' || gen_random_uuid(), false))
$$;

-- PBKDF2-HMAC-SHA256, one 32-byte block: the digest of erp/password.cpp.
CREATE FUNCTION vorne.pbkdf2_sha256(senha bytea, sal bytea, iteracoes integer) RETURNS bytea
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  u bytea;
  t bit(256);
BEGIN
  u := public.hmac(sal || '\x00000001'::bytea, senha, 'sha256');
  t := ('x' || encode(u, 'hex'))::bit(256);
  FOR i IN 2..iteracoes LOOP
    u := public.hmac(u, senha, 'sha256');
    t := t # ('x' || encode(u, 'hex'))::bit(256);
  END LOOP;
  RETURN decode((SELECT string_agg(lpad(to_hex(substring(t FROM k * 32 + 1 FOR 32)::bigint), 8, '0'), '' ORDER BY k)
                   FROM generate_series(0, 7) k), 'hex');
END $$;

-- A session flag that a rollback does not undo (see the top of pg_routines.cpp): 1 the
-- simulated CTB_ONLINE failure armed, 2 the simulated BANCO failure armed, 3 the session's
-- last accounting failed. Sets or clears it; returns whether it was set.
CREATE FUNCTION vorne.marca_sessao(marca integer, ligar boolean) RETURNS boolean
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  havia boolean;
BEGIN
  havia := EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid()
                     AND classid = 7650 AND objid = marca AND objsubid = 2);
  IF ligar AND NOT havia THEN
    PERFORM pg_advisory_lock_shared(7650, marca);
  ELSIF ligar IS FALSE AND havia THEN
    PERFORM pg_advisory_unlock_shared(7650, marca);
  END IF;
  RETURN havia;
END $$;

-- A number as the SQLite routines give it: no trailing zeros of the scale (40, not 40.00).
CREATE FUNCTION vorne.quantidade(n numeric) RETURNS numeric LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog, pg_temp AS $$ SELECT trim_scale(n) $$;

-- VORNE.SET_NLS_PARAMETERS: the session's formats, Brazilian Portuguese.
CREATE PROCEDURE vorne.set_nls_parameters() LANGUAGE sql
SET search_path = pg_catalog, pg_temp AS $$
  SELECT set_config('vorne.nls', 'NLS_LANGUAGE=BRAZILIAN PORTUGUESE;NLS_TERRITORY=BRAZIL;'
                    'NLS_DATE_FORMAT=DD/MM/YYYY;NLS_NUMERIC_CHARACTERS=,.', false)
$$;

-- VORNE.PKG_VORNE.SET_EMPRESA / GET_EMPRESA: the session's current company (NULL clears).
CREATE PROCEDURE vorne.pkg_vorne__set_empresa(empresa numeric) LANGUAGE sql
SET search_path = pg_catalog, pg_temp AS $$
  SELECT set_config('vorne.empresa', coalesce(trunc(empresa)::text, ''), false)
$$;
CREATE FUNCTION vorne.pkg_vorne__get_empresa() RETURNS numeric LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp AS $$
  SELECT nullif(current_setting('vorne.empresa', true), '')::numeric
$$;

-- The entries the session's accounting would refuse: of its current company (of every
-- company when none is set), only of companies its user may work with.
CREATE FUNCTION vorne_fis.falhas_da_sessao()
RETURNS TABLE (codigo_empresa numeric, data timestamp(0), chave numeric, especie varchar,
               documento varchar, descricao_erro varchar)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT f.codigo_empresa, f.data, f.chave, f.especie, f.documento, f.descricao_erro
    FROM vorne_fis.falha_contabilizacao f
   WHERE f.codigo_empresa IN (SELECT u.codigo_empresa FROM vorne.usuario_empresa u
                               WHERE u.usuario = upper(session_user))
     AND (coalesce(vorne.pkg_vorne__get_empresa(), 0) <= 0
          OR f.codigo_empresa = vorne.pkg_vorne__get_empresa())
   ORDER BY f.id_falha
$$;

-- VORNE_FIS.PKG_CONTABILIZACAO.CONTABILIZA_ONLINE: fails with CTB_ONLINE while the
-- session's accounting meets entries it refuses, and remembers that it failed.
CREATE PROCEDURE vorne_fis.pkg_contabilizacao__contabiliza_online() LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  n integer;
BEGIN
  SELECT count(*) INTO n FROM vorne_fis.falhas_da_sessao();
  PERFORM vorne.marca_sessao(3, n > 0);
  IF n > 0 THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = format(
      'ORA-20500: CTB_ONLINE - Falha na contabilização on-line: %s inconsistência(s) encontrada(s).', n);
  END IF;
END $$;

-- VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA: after a failed accounting,
-- writes its inconsistencies into the session's own rows, once however often it is called.
-- The entries are read again here (a failed statement keeps nothing it read).
CREATE PROCEDURE vorne_fis.pkg_inconsistencia_contabil__grava_inconsistencia() LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT vorne.marca_sessao(3, NULL) THEN
    RETURN;
  END IF;
  INSERT INTO vorne_fis.inconsistencia_contabilizacao
         (codigo_empresa, data, chave, especie, documento, descricao_erro, sessao)
  SELECT f.codigo_empresa, f.data, f.chave, f.especie, f.documento, f.descricao_erro, vorne.sessao()
    FROM vorne_fis.falhas_da_sessao() f
   WHERE NOT EXISTS (
         SELECT 1 FROM vorne_fis.inconsistencia_contabilizacao i
          WHERE i.sessao = vorne.sessao()
            AND i.codigo_empresa IS NOT DISTINCT FROM f.codigo_empresa AND i.data IS NOT DISTINCT FROM f.data
            AND i.chave IS NOT DISTINCT FROM f.chave AND i.especie IS NOT DISTINCT FROM f.especie
            AND i.documento IS NOT DISTINCT FROM f.documento
            AND i.descricao_erro IS NOT DISTINCT FROM f.descricao_erro);
END $$;

-- VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA: forgets the failed accounting.
CREATE PROCEDURE vorne_fis.pkg_inconsistencia_contabil__zera_inconsistencia() LANGUAGE sql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT vorne.marca_sessao(3, false)
$$;

-- VORNE.PKG_SIMULACAO.FALHAR_PROXIMA: arms one failure of the session's next report
-- routine call ('CTB_ONLINE' or 'BANCO'); NULL disarms.
CREATE PROCEDURE vorne.pkg_simulacao__falhar_proxima(tipo text) LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  t text := upper(btrim(tipo));
BEGIN
  IF t IS NOT NULL AND t NOT IN ('CTB_ONLINE', 'BANCO') THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-20001: Falha simulada desconhecida: ' || t;
  END IF;
  PERFORM vorne.marca_sessao(1, coalesce(t = 'CTB_ONLINE', false));
  PERFORM vorne.marca_sessao(2, coalesce(t = 'BANCO', false));
  PERFORM set_config('vorne.falha_simulada', CASE WHEN t IS NULL THEN '' ELSE '1' END, false);
END $$;

-- Raises the armed simulated failure, once; the first thing every report routine does (when
-- the setting says one may be armed: the report calls them for every row).
CREATE FUNCTION vorne.falha_simulada() RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF coalesce(current_setting('vorne.falha_simulada', true), '') = '' THEN
    RETURN;
  END IF;
  PERFORM set_config('vorne.falha_simulada', '', false);
  IF vorne.marca_sessao(1, false) THEN
    CALL vorne_fis.pkg_contabilizacao__contabiliza_online();
  ELSIF vorne.marca_sessao(2, false) THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'ORA-01031: insufficient privileges';
  END IF;
END $$;

-- VORNE.PERMISSAO_EMPRESA: 1 when the session's user may work with the company, else 0.
CREATE FUNCTION vorne.permissao_empresa(empresa numeric) RETURNS numeric LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF current_setting('vorne.falha_simulada', true) <> '' THEN
    PERFORM vorne.falha_simulada();
  END IF;
  RETURN CASE WHEN EXISTS (SELECT 1 FROM vorne.usuario_empresa u
                            WHERE u.usuario = upper(session_user) AND u.codigo_empresa = empresa)
              THEN 1 ELSE 0 END;
END $$;

-- VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO: the record's balance less the movements after the
-- moment; NULL without a balance.
CREATE FUNCTION vorne_mat.estoque_atual_almoxarifado(material numeric, almoxarifado numeric, momento timestamp)
RETURNS numeric LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_saldo numeric;
  v_data timestamp;
  v_quando timestamp := date_trunc('second', momento);
BEGIN
  IF current_setting('vorne.falha_simulada', true) <> '' THEN
    PERFORM vorne.falha_simulada();
  END IF;
  IF material IS NULL OR almoxarifado IS NULL OR momento IS NULL THEN
    RETURN NULL;
  END IF;
  SELECT e.saldo, e.data_saldo INTO v_saldo, v_data FROM vorne_mat.estoque e
   WHERE e.codigo_material = material AND e.codigo_almoxarifado = almoxarifado;
  IF v_saldo IS NULL THEN
    RETURN NULL;
  END IF;
  IF v_data IS NULL OR v_quando < v_data THEN
    v_saldo := v_saldo - coalesce((
      SELECT sum(CASE m.tipo WHEN 'S' THEN -m.quantidade ELSE m.quantidade END)
        FROM vorne_mat.movimento_estoque m
       WHERE m.codigo_material = material AND m.codigo_almoxarifado = almoxarifado AND m.data > v_quando), 0);
  END IF;
  RETURN vorne.quantidade(v_saldo);
END $$;

-- VORNE_MAT.ESTOQUE_ATUAL: the same summed over the company's warehouses (0 or NULL: all).
CREATE FUNCTION vorne_mat.estoque_atual(material numeric, momento timestamp, empresa numeric)
RETURNS numeric LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_quando timestamp := date_trunc('second', momento);
  v_empresa numeric := coalesce(trunc(empresa), 0);
BEGIN
  IF current_setting('vorne.falha_simulada', true) <> '' THEN
    PERFORM vorne.falha_simulada();
  END IF;
  IF material IS NULL OR momento IS NULL THEN
    RETURN NULL;
  END IF;
  RETURN vorne.quantidade((
    SELECT sum(e.saldo - CASE WHEN e.data_saldo > v_quando THEN coalesce((
                 SELECT sum(CASE m.tipo WHEN 'S' THEN -m.quantidade ELSE m.quantidade END)
                   FROM vorne_mat.movimento_estoque m
                  WHERE m.codigo_material = e.codigo_material
                    AND m.codigo_almoxarifado = e.codigo_almoxarifado AND m.data > v_quando), 0)
               ELSE 0 END)
      FROM vorne_mat.estoque e
     WHERE e.codigo_material = material AND e.saldo IS NOT NULL
       AND (v_empresa <= 0 OR e.codigo_almoxarifado IN (
              SELECT a.codigo_almoxarifado FROM vorne_mat.almoxarifado a WHERE a.codigo_empresa = v_empresa))));
END $$;

-- VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES: the issues of the whole days of the period, divided
-- by the months; 0 months or fewer give 0.
CREATE FUNCTION vorne_mat.consumo_medio_periodo_mes(material numeric, data_inicial timestamp,
                                                    data_final timestamp, meses numeric, almoxarifado numeric)
RETURNS numeric LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_almox numeric := coalesce(trunc(almoxarifado), 0);
  v_de timestamp := date_trunc('day', data_inicial);
  v_ate timestamp := date_trunc('day', data_final) + interval '1 day';
  v_total numeric;
BEGIN
  IF current_setting('vorne.falha_simulada', true) <> '' THEN
    PERFORM vorne.falha_simulada();
  END IF;
  IF material IS NULL OR data_inicial IS NULL OR data_final IS NULL OR meses IS NULL THEN
    RETURN NULL;
  END IF;
  IF meses <= 0 THEN
    RETURN 0;
  END IF;
  IF v_almox > 0 THEN
    SELECT sum(m.quantidade) INTO v_total FROM vorne_mat.movimento_estoque m
     WHERE m.codigo_material = material AND m.codigo_almoxarifado = v_almox
       AND m.data >= v_de AND m.data < v_ate AND m.tipo = 'S';
  ELSE
    SELECT sum(m.quantidade) INTO v_total FROM vorne_mat.movimento_estoque m
     WHERE m.codigo_material = material AND m.data >= v_de AND m.data < v_ate AND m.tipo = 'S';
  END IF;
  RETURN vorne.quantidade(coalesce(v_total, 0) / meses);
END $$;

-- VORNE_MAT.F_QUANTIDADE_PENDENTE: ordered and not yet received, on open purchase orders
-- issued up to the base date's day (warehouse, company: 0 or NULL for all).
CREATE FUNCTION vorne_mat.f_quantidade_pendente(material numeric, almoxarifado numeric, empresa numeric,
                                                data_base timestamp)
RETURNS numeric LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_almox numeric := coalesce(trunc(almoxarifado), 0);
  v_empresa numeric := coalesce(trunc(empresa), 0);
BEGIN
  IF current_setting('vorne.falha_simulada', true) <> '' THEN
    PERFORM vorne.falha_simulada();
  END IF;
  IF material IS NULL OR data_base IS NULL THEN
    RETURN NULL;
  END IF;
  RETURN vorne.quantidade(coalesce((
    SELECT sum(greatest(i.quantidade - i.quantidade_recebida, 0))
      FROM vorne_mat.pedido_compra_item i JOIN vorne_mat.pedido_compra p ON p.numero_pedido = i.numero_pedido
     WHERE i.codigo_material = material AND (v_almox = 0 OR i.codigo_almoxarifado = v_almox)
       AND (v_empresa = 0 OR p.codigo_empresa = v_empresa) AND p.situacao = 'A'
       AND p.data_emissao < date_trunc('day', data_base) + interval '1 day'), 0));
END $$;

-- VORNE_MAT.F_QUANTIDADE_SOLICITADA: the same for open purchase requisitions.
CREATE FUNCTION vorne_mat.f_quantidade_solicitada(material numeric, almoxarifado numeric, empresa numeric,
                                                  data_base timestamp)
RETURNS numeric LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_almox numeric := coalesce(trunc(almoxarifado), 0);
  v_empresa numeric := coalesce(trunc(empresa), 0);
BEGIN
  IF current_setting('vorne.falha_simulada', true) <> '' THEN
    PERFORM vorne.falha_simulada();
  END IF;
  IF material IS NULL OR data_base IS NULL THEN
    RETURN NULL;
  END IF;
  RETURN vorne.quantidade(coalesce((
    SELECT sum(greatest(i.quantidade - i.quantidade_atendida, 0))
      FROM vorne_mat.solicitacao_compra_item i
      JOIN vorne_mat.solicitacao_compra s ON s.numero_solicitacao = i.numero_solicitacao
     WHERE i.codigo_material = material AND (v_almox = 0 OR i.codigo_almoxarifado = v_almox)
       AND (v_empresa = 0 OR s.codigo_empresa = v_empresa) AND s.situacao = 'A'
       AND s.data_solicitacao < date_trunc('day', data_base) + interval '1 day'), 0));
END $$;

-- VORNE.PKG_ERRO.MENSAGEM_ERRO: the wording to show for a raw error text (see routines.cpp).
CREATE FUNCTION vorne.pkg_erro__mensagem_erro(texto text) RETURNS text LANGUAGE plpgsql
STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  brancos constant text := E' \t\r\n\f\v';
  w text;
  fim integer;
BEGIN
  IF texto IS NULL THEN
    RETURN NULL;
  END IF;
  IF texto ~ 'ORA-20\d\d\d:' THEN
    w := substring(texto FROM 'ORA-20\d\d\d:\s*(.*)$');
    fim := regexp_instr(w, '[\r\n]|ORA-\d');
    IF fim > 0 THEN
      w := left(w, fim - 1);
    END IF;
    RETURN btrim(w, brancos);
  END IF;
  SELECT m.mensagem INTO w FROM vorne.mensagem_erro m WHERE strpos(texto, m.chave) > 0
   ORDER BY length(m.chave) DESC, m.chave COLLATE "C" LIMIT 1;
  IF w IS NULL THEN
    RETURN texto;
  END IF;
  IF strpos(w, '%1') > 0 THEN
    w := replace(w, '%1', coalesce(btrim(substring(texto FROM 'ORA-\d+:\s*(.*)$'), brancos), texto));
  END IF;
  RETURN w;
END $$;

-- SET ROLE role IDENTIFIED BY password, on the server. No account is a member of an ERP
-- role, so SET ROLE alone fails; vorne.enable_role checks that the role is the account's
-- (VORNE.PAPEL_USUARIO) and that the password gives the stored digest, then makes the
-- session's account a member inside the caller's transaction. The caller runs SET ROLE in
-- that same transaction and then vorne.enable_role_done, which takes the membership back:
-- it is never committed, so no other session ever sees it, while the session keeps the
-- role it set (PostgreSQL checks membership only when SET ROLE runs). Should the caller
-- commit without enable_role_done, a deferred trigger takes the membership back at commit.
CREATE TABLE vorne.papel_ativado (
  papel     text NOT NULL,
  usuario   text NOT NULL
);

CREATE FUNCTION vorne.revoga_papel_ativado() RETURNS trigger LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF pg_has_role(NEW.usuario, NEW.papel, 'MEMBER') THEN
    EXECUTE format('REVOKE %I FROM %I', NEW.papel, NEW.usuario);
  END IF;
  DELETE FROM vorne.papel_ativado WHERE papel = NEW.papel AND usuario = NEW.usuario;
  RETURN NULL;
END $$;

CREATE CONSTRAINT TRIGGER revoga_no_commit AFTER INSERT ON vorne.papel_ativado
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION vorne.revoga_papel_ativado();

-- The proof that this server session gave a role's password: a keyed digest of the
-- session (process and start), its account and the role, under a key only the ERP's owner
-- reads. enable_role returns it; reenable_role takes the role back on it after a rollback
-- undid the SET ROLE (an Oracle role stays enabled through a rollback), so the client never
-- keeps the password. Another session cannot use it: its process or start differ.
REVOKE ALL ON SCHEMA vorne_privado FROM PUBLIC;
CREATE TABLE vorne_privado.chave_papel (chave bytea NOT NULL);
INSERT INTO vorne_privado.chave_papel VALUES (public.gen_random_bytes(32));

CREATE FUNCTION vorne_privado.prova_papel(nome text) RETURNS text LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp AS $$
  SELECT encode(public.hmac(convert_to(format('%s|%s|%s|%s', a.pid, a.backend_start, session_user, nome), 'UTF8'),
                            (SELECT chave FROM vorne_privado.chave_papel), 'sha256'), 'hex')
    FROM pg_stat_activity a WHERE a.pid = pg_backend_pid()
$$;

-- Makes the session's account a member of the role for the caller's transaction (see above).
CREATE FUNCTION vorne_privado.concede_papel(nome text) RETURNS void LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT pg_has_role(session_user, lower(nome), 'MEMBER') THEN
    EXECUTE format('GRANT %I TO %I', lower(nome), session_user);
    INSERT INTO vorne.papel_ativado (papel, usuario) VALUES (lower(nome), session_user);
  END IF;
END $$;

CREATE FUNCTION vorne.enable_role(role text, password text) RETURNS text LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  nome text := upper(btrim(role));
  conta text := session_user;
  p record;
BEGIN
  SELECT senha_hash, senha_salt, iteracoes INTO p FROM vorne.papel WHERE nome_papel = nome;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING ERRCODE = '42704', MESSAGE = format('ORA-01919: role ''%s'' does not exist', nome);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM vorne.papel_usuario WHERE usuario = upper(conta) AND nome_papel = nome) THEN
    RAISE EXCEPTION USING ERRCODE = '0LP01',
      MESSAGE = format('ORA-01924: role ''%s'' not granted or does not exist', nome);
  END IF;
  IF password IS NULL OR p.iteracoes <= 0
     OR vorne.pbkdf2_sha256(convert_to(password, 'UTF8'), p.senha_salt, p.iteracoes::integer) <> p.senha_hash THEN
    RAISE EXCEPTION USING ERRCODE = '28P01',
      MESSAGE = format('ORA-01979: missing or invalid password for role ''%s''', nome);
  END IF;
  PERFORM vorne_privado.concede_papel(nome);
  RETURN vorne_privado.prova_papel(nome);
END $$;

-- The role again for a session that proved its password (enable_role's proof), while the
-- account still holds the role; the caller then runs SET ROLE and enable_role_done.
CREATE FUNCTION vorne.reenable_role(role text, proof text) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  nome text := upper(btrim(role));
BEGIN
  IF proof IS NULL OR proof IS DISTINCT FROM vorne_privado.prova_papel(nome)
     OR NOT EXISTS (SELECT 1 FROM vorne.papel_usuario WHERE usuario = upper(session_user) AND nome_papel = nome) THEN
    RAISE EXCEPTION USING ERRCODE = '28P01',
      MESSAGE = format('ORA-01979: missing or invalid password for role ''%s''', nome);
  END IF;
  PERFORM vorne_privado.concede_papel(nome);
END $$;

REVOKE ALL ON ALL ROUTINES IN SCHEMA vorne_privado FROM PUBLIC;

CREATE FUNCTION vorne.enable_role_done(role text) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  nome text := lower(btrim(role));
  conta text := session_user;
BEGIN
  IF EXISTS (SELECT 1 FROM vorne.papel_ativado WHERE papel = nome AND usuario = conta) THEN
    EXECUTE format('REVOKE %I FROM %I', nome, conta);
    DELETE FROM vorne.papel_ativado WHERE papel = nome AND usuario = conta;
  END IF;
  -- Rows of session tables whose sessions ended (a new session runs this at its logon).
  DELETE FROM vorne.vorne_session
   WHERE split_part(sessao, ':', 1)::integer NOT IN (SELECT pid FROM pg_stat_activity WHERE pid IS NOT NULL);
  DELETE FROM vorne_fis.inconsistencia_contabilizacao
   WHERE split_part(sessao, ':', 1)::integer NOT IN (SELECT pid FROM pg_stat_activity WHERE pid IS NOT NULL);
END $$;
)SQL";

} // namespace

// The schemas, the tables named in LANGUAGE sql bodies and pgcrypto in schema public must exist
// before this text runs. Its CREATE statements have no OR REPLACE, so a second run in the same
// database fails. The routines belong to the role that runs it unless ownership is changed later,
// and SECURITY DEFINER ones use their owner's rights. Inside those, current_user is the owner, so
// the caller's account must be read from session_user. marca_sessao takes a lock only when it is
// not held, because session advisory locks are counted and one unlock would not clear two.
QString routinesSql()
{
    // The text holds accented letters in its error messages, so it must be decoded as UTF-8. It
    // also contains '%1' as data, in the replacement done by pkg_erro__mensagem_erro, so passing
    // the result through QString::arg would corrupt that function. The raw string delivers
    // backslashes as written, which the regular expressions and the bytea constant in
    // pbkdf2_sha256 rely on. The key in chave_papel is drawn when the server executes the text,
    // not here, so each database built from it gets its own key, and a proof from enable_role does
    // not hold in another database.
    return QString::fromUtf8(kRoutines);
}

} // namespace vorne::erp::pg
