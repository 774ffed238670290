-- Plant database, version 14: a box number names one box row, on both backends. On PostgreSQL: the roles of
-- the station and of the supervisor (what each may write is in plantdb/direitos.sql, applied after every
-- upgrade), session rows that only their own session reaches, and box rows that only the user who recorded
-- them may remove.

-- ---- one box row per box number -------------------------------------------------------------------------------
-- @check Box numbers recorded on more than one box row (each number is printed on one box's label): give the rows listed their own numbers, or remove the ones recorded by mistake, then upgrade again.
SELECT numero_caixa || ' (' || count(*) || ' box rows)' FROM zorva_pcp.lote_entrada
 WHERE numero_caixa IS NOT NULL AND numero_caixa <> '' GROUP BY numero_caixa HAVING count(*) > 1 ORDER BY numero_caixa;
CREATE UNIQUE INDEX lote_entrada_numero_caixa_ux ON zorva_pcp.lote_entrada (numero_caixa)
  WHERE numero_caixa IS NOT NULL AND numero_caixa <> '';

-- @pg
-- ---- roles ------------------------------------------------------------------------------------------------------
-- Roles belong to the whole server: made once, whichever plant database is upgraded first.
DO $$
DECLARE
  r text;
BEGIN
  FOREACH r IN ARRAY ARRAY['zorva_estacao', 'zorva_supervisor'] LOOP
    BEGIN
      IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
        EXECUTE format('CREATE ROLE %I NOLOGIN', r);
      END IF;
    EXCEPTION WHEN unique_violation OR duplicate_object THEN
      NULL;  -- another upgrade made it meanwhile
    END;
  END LOOP;
  -- The supervisor works the station too; the application role the module enables is a station.
  IF NOT pg_has_role('zorva_supervisor', 'zorva_estacao', 'MEMBER') THEN
    GRANT zorva_estacao TO zorva_supervisor;
  END IF;
  IF NOT pg_has_role('zorva_user', 'zorva_estacao', 'MEMBER') THEN
    GRANT zorva_estacao TO zorva_user;
  END IF;
END $$;

-- ---- session rows: each session reaches only its own ------------------------------------------------------------
-- The views read as the user who reads them, and the tables under them let a session reach only the rows of
-- its own server process: a row written into another session is refused, and never seen.
ALTER TABLE zorva.zorva_session_dados ENABLE ROW LEVEL SECURITY;
CREATE POLICY sessao_propria ON zorva.zorva_session_dados
  USING (sessao = pg_backend_pid()) WITH CHECK (sessao = pg_backend_pid());
ALTER VIEW zorva.zorva_session SET (security_invoker = true);
ALTER TABLE zorva.clausula_in_dados ENABLE ROW LEVEL SECURITY;
CREATE POLICY sessao_propria ON zorva.clausula_in_dados
  USING (sessao = pg_backend_pid()) WITH CHECK (sessao = pg_backend_pid());
ALTER VIEW zorva.clausula_in SET (security_invoker = true);
ALTER TABLE zorva_fis.inconsistencia_pendente_dados ENABLE ROW LEVEL SECURITY;
CREATE POLICY sessao_propria ON zorva_fis.inconsistencia_pendente_dados
  USING (sessao = pg_backend_pid()) WITH CHECK (sessao = pg_backend_pid());
ALTER VIEW zorva_fis.inconsistencia_pendente SET (security_invoker = true);
ALTER TABLE zorva_fis.inconsistencia_contabilizacao_dados ENABLE ROW LEVEL SECURITY;
CREATE POLICY sessao_propria ON zorva_fis.inconsistencia_contabilizacao_dados
  USING (sessao = pg_backend_pid()) WITH CHECK (sessao = pg_backend_pid());
ALTER VIEW zorva_fis.inconsistencia_contabilizacao SET (security_invoker = true);

-- ---- box rows: recorded as their user, removed only by that user ------------------------------------------------
-- A station removes a box row only when its label could not be printed, right after recording it.
ALTER TABLE zorva_pcp.lote_entrada ENABLE ROW LEVEL SECURITY;
CREATE POLICY caixa_leitura ON zorva_pcp.lote_entrada FOR SELECT USING (true);
CREATE POLICY caixa_inclusao ON zorva_pcp.lote_entrada FOR INSERT WITH CHECK (usuario_criacao = zorva.user_name());
CREATE POLICY caixa_alteracao ON zorva_pcp.lote_entrada FOR UPDATE USING (true) WITH CHECK (true);
CREATE POLICY caixa_remocao ON zorva_pcp.lote_entrada FOR DELETE USING (usuario_criacao = zorva.user_name());
-- @all
