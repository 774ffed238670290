-- Demo product entry: the demo products get their product lines, EAN codes and packaging, and one of each kind
-- the station treats apart:
--   1001 PICANHA       weighed (no standard weight), paper box 0.8 kg, 10 to 12 pieces a box under a lot that
--                      checks pieces (order item 1, lot 4711);
--   1002 CONTRAFILÉ    variable standard weight (25 kg, 0.5 kg under or over), the box tare given by the order
--                      (0.9 kg), gross window 24 to 28 kg on the order item;
--   2001 FÍGADO        plastic packaging (returnable crate 0.3 kg outside, 0.1 kg bag inside), pieces read
--                      from internal labels; its material was blocked once and released again;
--   3001 LINGUIÇA      fixed standard weight (5 kg), 10 packs a box; also sold portioned, e.g. the portioned
--                      bar code F0000300100525000500001015012026 (3001, 5.250 kg gross, 5.000 kg net,
--                      10 pieces, produced 15/01/2026);
--   9001 QUARTO        carcass with bone on the carcass line: the company's trolley (1.2 kg) and its own hanger
--                      (1.5 kg), 0.4 kg of packaging on the order item (order 107): tare 3.1 kg.
-- Deboning orders carry the deboning origin 'P', the origin of a deboning line's boxes.

INSERT INTO zorva_ven.linha (sequencial_linha, descricao, origem) VALUES
  (1, 'CORTES BOVINOS DESOSSADOS', 'P'),
  (2, 'MIÚDOS BOVINOS', 'M'),
  (3, 'EMBUTIDOS', 'E'),
  (4, 'CARNE COM OSSO', 'T');

INSERT INTO zorva_ven.embalagem (id_embalagem, descricao, peso) VALUES
  (10, 'CAIXA PAPELÃO 20 KG', 0.800),
  (11, 'CAIXA PLÁSTICA RETORNÁVEL', 0.300),
  (12, 'CAIXA CONFORME ORDEM DE PRODUÇÃO', 0.000),
  (13, 'CAIXA PAPELÃO 5 KG', 0.250);

UPDATE zorva_ven.produto SET codigo_ean13 = '7891234500908' WHERE sequencial_produto = 9;

UPDATE zorva_ven.produto
   SET sequencial_linha = 1, id_embalagem = 10, quantidade_embalagem = 10, permite_peso_padrao = 0,
       dias_validade = 90, calcula_validade_sobre = 'E'
 WHERE sequencial_produto = 1;
UPDATE zorva_ven.produto
   SET sequencial_linha = 1, id_embalagem = 12, quantidade_embalagem = 1, permite_peso_padrao = 1,
       tipo_peso_padrao = 'V', variacao_peso_padrao_minimo = 0.500, variacao_peso_padrao_maximo = 0.500,
       valida_producao_peso_padrao = 1, dias_validade = 90, calcula_validade_sobre = 'E'
 WHERE sequencial_produto = 2;
UPDATE zorva_ven.produto
   SET sequencial_linha = 2, id_embalagem = 11, utiliza_embalagem_plastica = 1, peso_embalagem_plastica = 0.100,
       quantidade_embalagem = 1, permite_peso_padrao = 0, exige_etiqueta_interna = 1, dias_validade = 365,
       calcula_validade_sobre = 'E'
 WHERE sequencial_produto = 3;
UPDATE zorva_ven.produto
   SET sequencial_linha = 3, id_embalagem = 13, quantidade_embalagem = 10, permite_peso_padrao = 1,
       tipo_peso_padrao = 'A', dias_validade = 60, calcula_validade_sobre = 'E'
 WHERE sequencial_produto = 4;
UPDATE zorva_ven.produto
   SET sequencial_linha = 4, quantidade_embalagem = 1, permite_peso_padrao = 0, tipo_classificacao = 'CCO',
       utiliza_gancheira = 1, tara_gancheira = 1.500, tara_carretilha = 0, dias_validade = 30,
       calcula_validade_sobre = 'A'
 WHERE sequencial_produto = 9;

INSERT INTO zorva_ven.produto_ean (id_produto_ean, sequencial_produto, codigo_empresa, padrao, codigo_ean) VALUES
  (1, 1, 1, '13', '7891234500014'),
  (2, 2, 1, '13', '7891234500021'),
  (3, 3, 1, '13', '7891234500038'),
  (4, 4, 1, '13', '7891234500045'),
  (5, 9, 1, '13', '7891234500908');

INSERT INTO zorva_mat.historico_bloqueio_material (id_historico_bloqueio_material, codigo_material, tipo, data, usuario,
                                                   motivo) VALUES
  (1, 2, 'B', '2026-01-02 08:00:00', 'SUPERVISOR', 'AGUARDANDO ANÁLISE LABORATORIAL'),
  (2, 2, 'L', '2026-01-03 10:30:00', 'SUPERVISOR', 'ANÁLISE APROVADA');

UPDATE zorva_pcp.tabela_pcp SET origem = 'P' WHERE origem = 'D';
UPDATE zorva_pcp.tabela_pcp SET operacao = 'P';

UPDATE zorva_pcp.parametro_lote SET descricao = 'LOTE DESOSSA', codigo_empresa = 1, operacao = 'PR', valida_qtde_peca = 1
 WHERE id_parametro_lote = 1;
UPDATE zorva_pcp.parametro_lote SET descricao = 'LOTE MIÚDOS', codigo_empresa = 1, operacao = 'PR', valida_qtde_peca = 0
 WHERE id_parametro_lote = 2;

UPDATE zorva_pcp.item_tabela_pcp SET id_parametro_lote = 1, qtd_minima_pecas = 10, qtd_maxima_pecas = 12
 WHERE id_item_tabela_pcp = 1;
UPDATE zorva_pcp.item_tabela_pcp SET tara_ordem_producao = 0.900, limite_minimo_peso = 24.000,
                                     limite_maximo_peso = 28.000
 WHERE id_item_tabela_pcp = 2;
UPDATE zorva_pcp.item_tabela_pcp SET id_parametro_lote = 2 WHERE id_item_tabela_pcp = 3;
UPDATE zorva_pcp.item_tabela_pcp SET qtd_minima_pecas = 10, qtd_maxima_pecas = 10 WHERE id_item_tabela_pcp = 4;

-- The carcass line's order for the hindquarter.
INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao, data_programacao, situacao, origem,
                                  prioridade, codigo_empresa, operacao)
  VALUES (107, 3, 'OP TENDAL QUARTOS', '2026-01-01 00:00:00', 'A', 'T', 2, 1, 'P');
INSERT INTO zorva_pcp.historico_horas_tabela_pcp (id_historico_horas_tabela_pcp, id_tabela_pcp, situacao, data_inicio)
  VALUES (7, 107, 'A', '2026-01-01 06:00:00');
INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, quantidade_produzir,
                                       tolerancia, prioridade_producao, fator_rastreabilidade_desossa, tara_embalagem)
  VALUES (7, 107, 9, 'A', 8000, 0, 1, 1, 0.400);

INSERT INTO zorva_pec.destino_abate (id_destino_abate, descricao, modelo_rastreabilidade, mercado_interno, tipo_destino,
                                     exige_etiqueta_interna, utiliza_controle_peca, data_producao_data_abate)
  VALUES (1, 'MERCADO INTERNO', 'N', 1, 'D', 0, 0, 0);

UPDATE zorva_rh.funcionario SET permite_alterar_data_impressa = 1 WHERE username = 'SUPERVISOR';
UPDATE zorva_rh.funcionario SET permite_alterar_data_impressa = 0 WHERE username = 'OPERADOR';
