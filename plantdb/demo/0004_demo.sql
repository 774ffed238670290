-- Demo rows for the checks: lots, warehouses and stock days, a product family with its raw material (yield),
-- order items of the demo orders, and a deboning production order.

INSERT INTO zorva_pcp.parametro_lote (id_parametro_lote, numero_lote, origem, data_lote) VALUES
  (1, 4711, 'D', '2026-01-01 00:00:00'), (2, 4712, 'M', '2026-01-01 00:00:00');

INSERT INTO zorva_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, descricao) VALUES
  (10, 1, 'CÂMARA DE RESFRIADOS'), (20, 1, 'EXPEDIÇÃO');
INSERT INTO zorva_mat.parametro_materiais (codigo_empresa, dias_futuros_estoque) VALUES (1, 30);

INSERT INTO zorva_pcp.familia (id_familia, descricao) VALUES (1, 'CORTES BOVINOS');
INSERT INTO zorva_pcp.grupo (id_grupo, id_familia, descricao) VALUES (1, 1, 'CORTES TRASEIRO'), (2, NULL, 'MIÚDOS');
INSERT INTO zorva_mat.material (codigo_material, descricao) VALUES (9, 'CARCAÇA BOVINA');
INSERT INTO zorva_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, peso_liquido, peso_bruto)
  VALUES (9, 9001, 'QUARTO TRASEIRO BOVINO', 9, 80.000, 80.000);
INSERT INTO zorva_pcp.familia_materia_prima (id_familia, codigo_material) VALUES (1, 9);

UPDATE zorva_ven.produto SET codigo_almoxarifado = 10, codigo_unidade_medida = 'KG', tipo_unidade_medida = 'P';
UPDATE zorva_ven.produto SET id_grupo = 1, tipo_peca = 'TRASEIRO' WHERE sequencial_produto IN (1, 2);
UPDATE zorva_ven.produto SET id_grupo = 2 WHERE sequencial_produto = 3;
UPDATE zorva_ven.produto SET codigo_unidade_medida = 'UN', tipo_unidade_medida = 'U' WHERE sequencial_produto = 4;
UPDATE zorva_pcp.tabela_pcp SET codigo_empresa = 1;

INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, quantidade_produzir,
                                       tolerancia, prioridade_producao, fator_rastreabilidade_desossa) VALUES
  (1, 101, 1, 'A', 5000, 0, 1, 1), (2, 101, 2, 'A', 5000, 0, 2, 1), (3, 102, 3, 'A', 2000, 0, 1, 1),
  (4, 104, 4, 'A', 500, 0, 1, 1), (5, 106, 1, 'A', 5000, 0, 1, 1);

INSERT INTO zorva_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp) VALUES (1, 101), (2, 106);

INSERT INTO zorva_ven.produto_pcp (sequencial_produto, id_idioma, descricao)
  SELECT sequencial_produto, 1, descricao FROM zorva_ven.produto;
