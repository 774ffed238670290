-- Demo plant, version 23: three more products on the deboning order 101 (line DESOSSA 01), each one of a kind
-- the station treats apart:
--   1005 COSTELA RETORNO  a raw-material return with a label per piece, on the return lot 4717 (no piece or
--                         weight check): a box of 4 pieces records 4 boxes of a quarter of the weight each;
--   1006 ACÉM             its order item prints a second label with the record-and-field layout (20) after
--                         the carton label;
--   1007 MÚSCULO          weighed on the company's trolley with rods (0.350 kg a rod) in a 5 kg paper box;
--                         fixed standard weight of 5 kg for a user who weighs by standard weight.

INSERT INTO zorva_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, codigo_ean13,
                               peso_liquido, peso_bruto)
  VALUES (5, 1005, 'COSTELA BOVINA RETORNO', 1, '7891234500052', 10.000, 10.300),
         (6, 1006, 'ACÉM BOVINO RESFRIADO', 1, '7891234500069', 20.000, 20.800),
         (7, 1007, 'MÚSCULO BOVINO RESFRIADO', 1, '7891234500076', 5.000, 5.250);

UPDATE zorva_ven.produto
   SET codigo_almoxarifado = 10, codigo_unidade_medida = 'KG', tipo_unidade_medida = 'P', id_grupo = 1,
       sequencial_linha = 1, dias_validade = 90, calcula_validade_sobre = 'E', imprimir_etiqueta_producao = 1
 WHERE sequencial_produto IN (5, 6, 7);
UPDATE zorva_ven.produto SET tipo_peca = 'TRASEIRO', id_embalagem = 10, quantidade_embalagem = 4,
                             permite_peso_padrao = 0
 WHERE sequencial_produto = 5;
UPDATE zorva_ven.produto SET tipo_peca = 'DIANTEIRO', id_embalagem = 10, quantidade_embalagem = 10,
                             permite_peso_padrao = 0
 WHERE sequencial_produto = 6;
UPDATE zorva_ven.produto SET id_embalagem = 13, quantidade_embalagem = 10, permite_peso_padrao = 1,
                             tipo_peso_padrao = 'A', utiliza_recipiente_industrial = 1, tara_vara = 0.350
 WHERE sequencial_produto = 7;

INSERT INTO zorva_ven.produto_ean (id_produto_ean, sequencial_produto, codigo_empresa, padrao, codigo_ean) VALUES
  (6, 5, 1, '13', '7891234500052'),
  (7, 6, 1, '13', '7891234500069'),
  (8, 7, 1, '13', '7891234500076');
INSERT INTO zorva_ven.produto_pcp (sequencial_produto, id_idioma, descricao) VALUES
  (5, 1, 'COSTELA BOVINA RETORNO'), (6, 1, 'ACÉM BOVINO RESFRIADO'), (7, 1, 'MÚSCULO BOVINO RESFRIADO'),
  (5, 3, 'BEEF RIB RETURN'), (6, 3, 'CHILLED BEEF CHUCK'), (7, 3, 'CHILLED BEEF SHIN');

-- The company's return parameters: the rib comes back one label per piece.
INSERT INTO zorva_pcp.parametros_produto_retorno (id_parametros, sequencial_produto, tipo_peca_retorno,
                                                  retorno_mp_etiqueta_por_peca)
  VALUES (1, 5, 'TRASEIRO', 1);

-- The deboning return lot.
INSERT INTO zorva_pcp.parametro_lote (id_parametro_lote, numero_lote, origem, data_lote, codigo_empresa, descricao,
                                      operacao, valida_peso, valida_qtde_peca, amostra, sobra_producao,
                                      retorno_materia_prima) VALUES
  (17, 4717, 'P', '2026-01-01 00:00:00', 1, 'LOTE DESOSSA RETORNO', 'PR', 0, 0, 0, 0, 1);
INSERT INTO zorva_pcp.parametro_lote_usuario (id_parametro_lote, usuario) VALUES (17, 'OPERADOR'), (17, 'SUPERVISOR');

INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao,
                                       quantidade_produzir, tolerancia, prioridade_producao, fator_rastreabilidade_desossa,
                                       tipo_unidade_medida, id_parametro_lote, qtd_minima_pecas, qtd_maxima_pecas,
                                       id_layout_exp_secundario) VALUES
  (21, 101, 5, 'A', 2000, 0, 3, 1, 'P', 17, NULL, NULL, NULL),
  (22, 101, 6, 'A', 5000, 0, 4, 1, 'P', 1, 10, 12, 20),
  (23, 101, 7, 'A', 1000, 0, 5, 1, 'P', 1, 10, 12, NULL);

-- Ten hindquarters weighed into the deboning order (its production order 1), 1000 kg: the balance the rib's
-- returns go back against.
INSERT INTO zorva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, sequencial_produto, peso,
                                       data_movimento)
  VALUES (901, 1, 1, 100.000, '2026-01-01 06:31:00'),
         (902, 1, 1, 100.000, '2026-01-01 06:32:00'),
         (903, 1, 1, 100.000, '2026-01-01 06:33:00'),
         (904, 1, 1, 100.000, '2026-01-01 06:34:00'),
         (905, 1, 1, 100.000, '2026-01-01 06:35:00'),
         (906, 1, 1, 100.000, '2026-01-01 06:36:00'),
         (907, 1, 1, 100.000, '2026-01-01 06:37:00'),
         (908, 1, 1, 100.000, '2026-01-01 06:38:00'),
         (909, 1, 1, 100.000, '2026-01-01 06:39:00'),
         (910, 1, 1, 100.000, '2026-01-01 06:40:00');
