-- Demo plant, version 14. On PostgreSQL the demo supervisor is a supervisor of the plant database (a demo
-- database made before this version made it a station only), and a station of the demo may configure itself
-- for the demo's scale simulator and capture printer: the host program's demo shift calls this routine, as a
-- station may not write station settings. It adds the settings of a station that has none and changes nothing
-- else. The line with process steps gets order items for its processes (cutting, packing), and the
-- deboning orders' items the piece ranges their lot checks.

-- @pg
DO $$ BEGIN
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'supervisor')
     AND NOT pg_has_role('supervisor', 'zorva_supervisor', 'MEMBER') THEN
    GRANT zorva_supervisor TO supervisor;
  END IF;
END $$;

CREATE OR REPLACE FUNCTION zorva_pcp.pkg_demo__configurar_estacao(p_estacao text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_id numeric;
BEGIN
  IF p_estacao IS NULL OR btrim(p_estacao) = '' OR length(p_estacao) > 60 THEN
    RAISE EXCEPTION 'invalid station name';
  END IF;
  -- Two stations of a shift starting together add one row each.
  LOCK TABLE zorva_pcp.parametro_balanca IN SHARE ROW EXCLUSIVE MODE;
  IF EXISTS (SELECT 1 FROM zorva_pcp.parametro_balanca
              WHERE upper(estacao) = upper(p_estacao) AND codigo_empresa = 1) THEN
    RETURN;
  END IF;
  SELECT coalesce(max(id_parametro_balanca), 0) + 1 INTO v_id FROM zorva_pcp.parametro_balanca;
  INSERT INTO zorva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, porta_impressora_1,
                                           terminal_sem_porta_serial)
    VALUES (v_id, 1, p_estacao, '127.0.0.1:9100', 0);
  -- The simulator's generic frame: start 2, end 13, stability character E at 2, weight at 3 (7 characters,
  -- 3 decimals), 9600 baud 8N1.
  INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, id_balanca, porta,
      padrao, descricao, inicio_string, fim_string, caracter_estab, posicoes_estab, posicoes_peso, tamanho_string,
      numero_decimais, utiliza_estabilizacao_balanca, tamanho_buffer, bits_segundos, bits_dados, bits_parada,
      comunicacao)
    SELECT coalesce(max(id_parametro_balanca_item), 0) + 1, v_id, 1, 'COM1', 1, 'BALANÇA DEMO', 2, 13, 'E', 2, 3, 7,
           3, 1, 10, 9600, 8, 1, 'S'
      FROM zorva_pcp.parametro_balanca_item;
END $$;
REVOKE ALL ON FUNCTION zorva_pcp.pkg_demo__configurar_estacao(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION zorva_pcp.pkg_demo__configurar_estacao(text) TO zorva_estacao;
-- @all

-- ---- the line with process steps: its order's items belong to its weighing processes (cutting, packing) ------
UPDATE zorva_pcp.item_tabela_pcp SET id_processo = 1, qtd_minima_pecas = 10, qtd_maxima_pecas = 12
 WHERE id_item_tabela_pcp = 5;
INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao,
                                       quantidade_produzir, tolerancia, prioridade_producao, fator_rastreabilidade_desossa,
                                       tipo_unidade_medida, id_parametro_lote, id_processo, qtd_minima_pecas,
                                       qtd_maxima_pecas) VALUES
  (17, 106, 2, 'A', 3000, 0, 2, 1, 'P', 1, 2, 1, 4);
-- The other deboning orders' items are packed as the first order's (the deboning lot checks the pieces).
UPDATE zorva_pcp.item_tabela_pcp SET qtd_minima_pecas = 10, qtd_maxima_pecas = 12 WHERE id_item_tabela_pcp IN (11, 13);
UPDATE zorva_pcp.item_tabela_pcp SET qtd_minima_pecas = 1, qtd_maxima_pecas = 4 WHERE id_item_tabela_pcp = 12;
