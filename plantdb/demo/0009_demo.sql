-- Demo orders and lots: the demo orders produce ("PR") with their items planned by weight or by units and a
-- production lot each; on the deboning line (where the operator chooses the order) a generic order, a second
-- scheduled order planned in units, an order whose labels carry slaughter lots (registered as its raw
-- material, for a sales order whose destination wants them) and one more; on the offal line an order bound
-- to the three shifts. The new orders are planned, not started. Production lots by origin and operation with
-- their users, the employees' right to change the lot, slaughter destinations and extra EAN codes.

UPDATE zorva_pcp.parametros SET utiliza_controle_producao = 0 WHERE codigo_empresa = 1;
UPDATE zorva_pcp.tabela_pcp SET operacao = 'PR', lote_abate_etiqueta = 0;
UPDATE zorva_pcp.linha_producao SET permite_selecionar_op = 1 WHERE id_linha_producao = 1;

-- ---- production lots ---------------------------------------------------------------------------------------------
UPDATE zorva_pcp.parametro_lote
   SET codigo_empresa = 1, origem = 'P', operacao = 'PR', descricao = 'LOTE DESOSSA PADRÃO', valida_peso = 1
 WHERE id_parametro_lote = 1;
UPDATE zorva_pcp.parametro_lote
   SET codigo_empresa = 1, operacao = 'PR', descricao = 'LOTE MIÚDOS PADRÃO', valida_peso = 0
 WHERE id_parametro_lote = 2;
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

-- ---- the demo orders' items: unit and lot ------------------------------------------------------------------------
UPDATE zorva_pcp.item_tabela_pcp SET tipo_unidade_medida = 'P', id_parametro_lote = 1 WHERE id_item_tabela_pcp IN (1, 5);
UPDATE zorva_pcp.item_tabela_pcp SET tipo_unidade_medida = 'P', id_parametro_lote = 13 WHERE id_item_tabela_pcp = 2;
UPDATE zorva_pcp.item_tabela_pcp SET tipo_unidade_medida = 'P', id_parametro_lote = 2 WHERE id_item_tabela_pcp = 3;
UPDATE zorva_pcp.item_tabela_pcp SET tipo_unidade_medida = 'U', id_parametro_lote = 14 WHERE id_item_tabela_pcp = 4;

-- ---- slaughter destinations and sales orders ---------------------------------------------------------------------
INSERT INTO zorva_pec.destino_abate (id_destino_abate, descricao, modelo_rastreabilidade, mercado_interno, tipo_destino,
                                     exige_etiqueta_interna, lote_abate_testeira) VALUES
  (1, 'MERCADO INTERNO', 'N', 1, 'D', 0, 1),
  (2, 'EXPORTAÇÃO UNIÃO EUROPEIA', 'S', 0, 'E', 0, 1),
  (3, 'EXPORTAÇÃO ÁSIA', 'N', 0, 'E', 0, 0);
INSERT INTO zorva_ven.ordem_venda (id_ordem_venda, id_destino_abate) VALUES (1, 2), (2, 3);

-- ---- more orders -------------------------------------------------------------------------------------------------
INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao, data_programacao, situacao, origem,
                                  prioridade, codigo_empresa, operacao, lote_abate_etiqueta) VALUES
  (107, 1, 'OP GENÉRICA DESOSSA', NULL, 'A', 'D', 9, 1, 'PR', 0),
  (108, 1, 'OP DESOSSA PEÇAS', '2026-01-01 00:00:00', 'A', 'D', 3, 1, 'PR', 0),
  (109, 1, 'OP DESOSSA EXPORTAÇÃO UE', '2026-01-01 00:00:00', 'A', 'D', 2, 1, 'PR', 1),
  (110, 2, 'OP MIÚDOS TURNOS', '2026-01-01 00:00:00', 'A', 'M', 2, 1, 'PR', 0),
  (111, 1, 'OP DESOSSA PROGRAMADA', '2026-01-01 00:00:00', 'A', 'D', 4, 1, 'PR', 0);
-- Not started: the lines' started orders stay 101 to 106 (a line whose started order ends has none). Without
-- production control the order search takes them all the same.

INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao,
                                       quantidade_produzir, tolerancia, prioridade_producao, fator_rastreabilidade_desossa,
                                       tipo_unidade_medida, id_parametro_lote, id_ordem_venda) VALUES
  (11, 107, 1, 'A', 20000, 0, 1, 1, 'P', NULL, NULL),
  (12, 107, 2, 'A', 10000, 0, 2, 1, 'P', NULL, NULL),
  (13, 108, 1, 'A', 200, 0, 1, 1, 'U', 1, NULL),
  (14, 109, 2, 'A', 3000, 0, 1, 1, 'P', 13, 1),
  (15, 110, 3, 'A', 100, 0, 1, 1, 'U', 2, NULL),
  (16, 111, 2, 'A', 1000, 0, 1, 1, 'P', 1, NULL);

-- Shifts covering the whole day; the offal order is visible in each.
INSERT INTO zorva_pcp.turno (id_turno, descricao, hora_inicio, hora_fim) VALUES
  (11, 'TURNO A', '06:00', '14:00'), (12, 'TURNO B', '14:00', '22:00'), (13, 'TURNO C', '22:00', '06:00');
INSERT INTO zorva_pcp.tabela_pcp_turno (id_tabela_pcp, id_turno) VALUES (110, 11), (110, 12), (110, 13);

-- The slaughter lots of the export order's raw material.
INSERT INTO zorva_pec.lote_abate (id_lote_abate, numero_lote, sequencia, data_abate) VALUES
  (3, 503, 3, '2026-01-01 00:00:00');
INSERT INTO zorva_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp) VALUES (3, 109);
INSERT INTO zorva_pcp.ordem_producao_lote (id_ordem_producao, id_lote_abate) VALUES (3, 1), (3, 2), (3, 3);

-- A second EAN code of the rump cap (the supplier's).
INSERT INTO zorva_ven.produto_ean (sequencial_produto, codigo_ean) VALUES
  (1, '7891234500014'), (1, '7890000010016'), (2, '7891234500021'), (3, '7891234500038'), (4, '7891234500045');
