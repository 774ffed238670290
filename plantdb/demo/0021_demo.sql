-- Demo plant, version 21: the first company's default production order, and a second company of the group (a
-- branch plant) with a deboning line the demo users may work on, its production parameters, label numbering
-- and an active order. A station configured for both companies changes to the branch's line and its scales.

UPDATE zorva_pcp.parametros SET id_tabela_pcp = 101 WHERE codigo_empresa = 1;

INSERT INTO zorva_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cnpj)
  VALUES (2, 'Frigorífico Modelo Filial Ltda', 'Frigorífico Modelo Filial', '12.345.678/0002-71');
INSERT INTO zorva_pcp.parametros (id_parametros, codigo_empresa, producao_por_local, producao, reprocessamento,
                                  reclassificacao, miudos, desossa, hora_inicio_dia, limite_tempo_estorno_etiqueta,
                                  quantidade_segunda_via, dias_limite_producao, utiliza_controle_producao)
  VALUES (21, 2, 0, 10, 11, 12, 1, 1, '06:00', 30, 2, 2, 0);
INSERT INTO zorva_pcp.parametro_numero_etiqueta (id_parametro_numero_etiqueta, codigo_empresa, formato_numero_caixa,
                                                 imprime_empresa)
  VALUES (21, 2, NULL, 0);
INSERT INTO zorva_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, tipo_processo, ativa,
                                      codigo_almoxarifado_producao, possui_etapas_producao, informar_qtde_pecas,
                                      codigo_fabrica, permite_selecionar_op)
  VALUES (21, 2, 'DESOSSA FILIAL', 'D', 1, 10, 0, 1, 8, 1);
INSERT INTO zorva_pcp.usuario_linha_producao (id_linha_producao, usuario) VALUES (21, 'OPERADOR'), (21, 'SUPERVISOR');
INSERT INTO zorva_pcp.parametro_lote (id_parametro_lote, numero_lote, origem, data_lote, codigo_empresa, descricao,
                                      operacao, valida_peso, valida_qtde_peca, amostra, sobra_producao,
                                      retorno_materia_prima)
  VALUES (2121, 4781, 'P', '2026-01-01 00:00:00', 2, 'LOTE DESOSSA FILIAL', 'PR', 0, 0, 0, 0, 0);
INSERT INTO zorva_pcp.parametro_lote_usuario (id_parametro_lote, usuario) VALUES (2121, 'OPERADOR'), (2121, 'SUPERVISOR');
INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao, data_programacao, situacao, origem,
                                  prioridade, codigo_empresa)
  VALUES (2101, 21, 'OP DESOSSA FILIAL', '2026-01-01 00:00:00', 'A', 'P', 1, 2);
INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao,
                                       quantidade_produzir, tolerancia, prioridade_producao,
                                       fator_rastreabilidade_desossa, id_parametro_lote)
  VALUES (2101, 2101, 2, 'A', 5000, 0, 1, 1, 2121);
INSERT INTO zorva_pcp.historico_horas_tabela_pcp (id_historico_horas_tabela_pcp, id_tabela_pcp, situacao, data_inicio)
  VALUES (2101, 2101, 'A', '2026-01-01 06:00:00');
