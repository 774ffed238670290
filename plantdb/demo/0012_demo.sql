-- Demo orders and lots: production lots by origin and operation with their users (the deboning lot 4711
-- is a deboning-station lot, origin 'P'), the employees' right to change the lot, a lot for each demo order
-- item; on the deboning line (where the operator chooses the order) a generic order, a second scheduled order
-- planned in units, an order whose labels carry slaughter lots (registered as its raw material, for a sales
-- order whose destination wants them) and one more; on the offal line an order bound to the three shifts.
-- The new orders are planned, not started (the lines' started orders stay 101 to 106). Slaughter
-- destinations.

UPDATE zorva_pcp.parametros SET utiliza_controle_producao = 0 WHERE codigo_empresa = 1;
UPDATE zorva_pcp.linha_producao SET permite_selecionar_op = 1 WHERE id_linha_producao = 1;

-- ---- production lots ---------------------------------------------------------------------------------------------
UPDATE zorva_pcp.parametro_lote SET origem = 'P', valida_peso = 1 WHERE id_parametro_lote = 1;
UPDATE zorva_pcp.parametro_lote SET valida_peso = 0 WHERE id_parametro_lote = 2;
INSERT INTO zorva_pcp.parametro_lote (id_parametro_lote, numero_lote, origem, data_lote, codigo_empresa, descricao,
                                      operacao, valida_peso, valida_qtde_peca, amostra, sobra_producao,
                                      retorno_materia_prima) VALUES
  (11, 4721, 'P', '2026-01-01 00:00:00', 1, 'LOTE DESOSSA SOBRA', 'PR', 0, 0, 0, 1, 0),
  (12, 4722, 'P', '2026-01-01 00:00:00', 1, 'LOTE RECLASSIFICAÇÃO', 'RC', 1, 0, 0, 0, 0),
  (13, 4723, 'P', '2026-01-01 00:00:00', 1, 'LOTE EXPORTAÇÃO UE', 'PR', 1, 1, 0, 0, 0),
  (14, 4714, 'E', '2026-01-01 00:00:00', 1, 'LOTE EMBUTIDOS', 'PR', 0, 0, 0, 0, 0),
  (15, 4715, 'I', '2026-01-01 00:00:00', 1, 'LOTE INDUSTRIALIZADOS', 'PR', 0, 0, 0, 0, 0),
  (16, 4716, 'T', '2026-01-01 00:00:00', 1, 'LOTE TENDAL', 'PR', 0, 0, 0, 0, 0);
INSERT INTO zorva_pcp.parametro_lote_usuario (id_parametro_lote, usuario) VALUES
  (1, 'OPERADOR'), (1, 'SUPERVISOR'), (2, 'OPERADOR'), (2, 'SUPERVISOR'), (11, 'SUPERVISOR'), (12, 'SUPERVISOR'),
  (13, 'OPERADOR'), (13, 'SUPERVISOR'), (14, 'SUPERVISOR'), (15, 'SUPERVISOR'), (16, 'OPERADOR'), (16, 'SUPERVISOR');

-- The operator changes the lot after a password; the supervisor without one.
UPDATE zorva_rh.funcionario SET permite_alterar_lote_imp_eqta = 1, solicita_senha_altera_lote = 1 WHERE username = 'OPERADOR';
UPDATE zorva_rh.funcionario SET permite_alterar_lote_imp_eqta = 1, solicita_senha_altera_lote = 0 WHERE username = 'SUPERVISOR';

-- ---- the demo orders' items: their lots --------------------------------------------------------------------------
UPDATE zorva_pcp.item_tabela_pcp SET id_parametro_lote = 1 WHERE id_item_tabela_pcp IN (1, 5);
UPDATE zorva_pcp.item_tabela_pcp SET id_parametro_lote = 13 WHERE id_item_tabela_pcp = 2;
UPDATE zorva_pcp.item_tabela_pcp SET id_parametro_lote = 2 WHERE id_item_tabela_pcp = 3;
UPDATE zorva_pcp.item_tabela_pcp SET id_parametro_lote = 14 WHERE id_item_tabela_pcp = 4;

-- ---- slaughter destinations and sales orders (the home market is destination 1) ---------------------------------
INSERT INTO zorva_pec.destino_abate (id_destino_abate, descricao, modelo_rastreabilidade, mercado_interno, tipo_destino,
                                     exige_etiqueta_interna, lote_abate_testeira) VALUES
  (2, 'EXPORTAÇÃO UNIÃO EUROPEIA', 'S', 0, 'E', 0, 1),
  (3, 'EXPORTAÇÃO ÁSIA', 'N', 0, 'E', 0, 0);
INSERT INTO zorva_ven.ordem_venda (id_ordem_venda, id_destino_abate) VALUES (1, 2), (2, 3);

-- ---- more orders, planned: items by weight ('P') and by units ('U'); the deboning line's orders have its origin 'P'
INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao, data_programacao, situacao, origem,
                                  prioridade, codigo_empresa, lote_abate_etiqueta) VALUES
  (111, 1, 'OP GENÉRICA DESOSSA', NULL, 'A', 'P', 9, 1, 0),
  (112, 1, 'OP DESOSSA PEÇAS', '2026-01-01 00:00:00', 'A', 'P', 3, 1, 0),
  (113, 1, 'OP DESOSSA EXPORTAÇÃO UE', '2026-01-01 00:00:00', 'A', 'P', 2, 1, 1),
  (114, 2, 'OP MIÚDOS TURNOS', '2026-01-01 00:00:00', 'A', 'M', 2, 1, 0),
  (115, 1, 'OP DESOSSA PROGRAMADA', '2026-01-01 00:00:00', 'A', 'P', 4, 1, 0);

INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao,
                                       quantidade_produzir, tolerancia, prioridade_producao, fator_rastreabilidade_desossa,
                                       tipo_unidade_medida, id_parametro_lote, id_ordem_venda) VALUES
  (11, 111, 1, 'A', 20000, 0, 1, 1, 'P', NULL, NULL),
  (12, 111, 2, 'A', 10000, 0, 2, 1, 'P', NULL, NULL),
  (13, 112, 1, 'A', 200, 0, 1, 1, 'U', 1, NULL),
  (14, 113, 2, 'A', 3000, 0, 1, 1, 'P', 13, 1),
  (15, 114, 3, 'A', 100, 0, 1, 1, 'U', 2, NULL),
  (16, 115, 2, 'A', 1000, 0, 1, 1, 'P', 1, NULL);

-- Shifts covering the whole day; the offal order is visible in each.
INSERT INTO zorva_pcp.turno (id_turno, descricao, hora_inicio, hora_fim) VALUES
  (11, 'TURNO A', '06:00', '14:00'), (12, 'TURNO B', '14:00', '22:00'), (13, 'TURNO C', '22:00', '06:00');
INSERT INTO zorva_pcp.tabela_pcp_turno (id_tabela_pcp, id_turno) VALUES (114, 11), (114, 12), (114, 13);

-- The slaughter lots of the export order's raw material.
INSERT INTO zorva_pec.lote_abate (id_lote_abate, numero_lote, sequencia, data_abate) VALUES
  (3, 503, 3, '2026-01-01 00:00:00');
INSERT INTO zorva_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp) VALUES (3, 113);
INSERT INTO zorva_pcp.ordem_producao_lote (id_ordem_producao, id_lote_abate) VALUES (3, 1), (3, 2), (3, 3);
