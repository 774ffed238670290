-- Demo label layouts: a carton label as a ZPL template for 203, 300 and 600 dpi printers (with a GS1-128 bar
-- code of GTIN, net weight, production date and box number), and the same label as a record-and-field
-- layout; the demo products use them through their materials. Numbering parameters, factory codes, the
-- inspection number and English product names come with them.

INSERT INTO zorva_ven.layout_exp (id_layout_exp, descricao, tipo, ativo, novo_layout, sql, layout_etiqueta,
                                 layout_etiqueta_300dpi, layout_etiqueta_600dpi)
  VALUES (10, 'CAIXA PADRÃO ZPL (MODELO)', 'Z', 1, 1, 'SELECT p.codigo_produto AS codigo_produto,
       COALESCE(pi.descricao, p.descricao) AS descricao,
       to_char(l.peso, ''FM999G990D000'') AS peso,
       to_char(l.data_producao, ''DD/MM/YYYY'') AS data_producao,
       to_char(l.data_validade, ''DD/MM/YYYY'') AS data_validade,
       l.numero_caixa AS numero_caixa,
       to_char(:NUMERO_LOTE, ''FM000000'') AS numero_lote,
       e.razao_social AS empresa,
       e.sif AS sif,
       ''(01)0'' || p.codigo_ean13 || ''(3103)'' || to_char(l.peso * 1000, ''FM000000'') || ''(11)''
         || to_char(l.data_producao, ''YYMMDD'') || ''(21)'' || l.numero_caixa AS codigo_barras
  FROM zorva_pcp.lote_entrada l
  JOIN zorva_ven.produto p ON p.sequencial_produto = l.sequencial_produto
  JOIN zorva_pcp.linha_producao lp ON lp.id_linha_producao = l.id_linha_producao
  JOIN zorva_fis.empresa e ON e.codigo_empresa = lp.codigo_empresa
  LEFT JOIN zorva_ven.produto_pcp pi ON pi.sequencial_produto = p.sequencial_produto AND pi.id_idioma = :ID_IDIOMA
 WHERE l.id_lote_entrada = :ID_LOTE_ENTRADA',
          '^XA^CI28^PW812^LL609
^FO30,30^A0N,28,28^FD<<EMPRESA>> - SIF <<SIF>>^FS
^FO30,70^A0N,44,44^FD<<DESCRICAO>>^FS
^FO30,130^A0N,28,28^FDCod. <<CODIGO_PRODUTO>>   Caixa <<NUMERO_CAIXA>>^FS
^FO30,175^A0N,36,36^FDPeso Liquido: <<PESO>> kg^FS
^FO30,225^A0N,28,28^FDProducao: <<DATA_PRODUCAO>>   Validade: <<DATA_VALIDADE>>^FS
^FO30,270^A0N,28,28^FDLote: <<NUMERO_LOTE>>^FS
^FO60,320^BY2^BCN,140,Y,N,N,D^FD<<CODIGO_BARRAS>>^FS
^XZ',
          '^XA^CI28^PW1218^LL914
^FO45,45^A0N,42,42^FD<<EMPRESA>> - SIF <<SIF>>^FS
^FO45,105^A0N,66,66^FD<<DESCRICAO>>^FS
^FO45,195^A0N,42,42^FDCod. <<CODIGO_PRODUTO>>   Caixa <<NUMERO_CAIXA>>^FS
^FO45,262^A0N,54,54^FDPeso Liquido: <<PESO>> kg^FS
^FO45,338^A0N,42,42^FDProducao: <<DATA_PRODUCAO>>   Validade: <<DATA_VALIDADE>>^FS
^FO45,405^A0N,42,42^FDLote: <<NUMERO_LOTE>>^FS
^FO90,480^BY3^BCN,210,Y,N,N,D^FD<<CODIGO_BARRAS>>^FS
^XZ',
          '^XA^CI28^PW2436^LL1827
^FO90,90^A0N,84,84^FD<<EMPRESA>> - SIF <<SIF>>^FS
^FO90,210^A0N,132,132^FD<<DESCRICAO>>^FS
^FO90,390^A0N,84,84^FDCod. <<CODIGO_PRODUTO>>   Caixa <<NUMERO_CAIXA>>^FS
^FO90,525^A0N,108,108^FDPeso Liquido: <<PESO>> kg^FS
^FO90,675^A0N,84,84^FDProducao: <<DATA_PRODUCAO>>   Validade: <<DATA_VALIDADE>>^FS
^FO90,810^A0N,84,84^FDLote: <<NUMERO_LOTE>>^FS
^FO180,960^BY6^BCN,420,Y,N,N,D^FD<<CODIGO_BARRAS>>^FS
^XZ');

INSERT INTO zorva_ven.layout_exp (id_layout_exp, descricao, tipo, ativo, novo_layout, sql)
  VALUES (20, 'CAIXA PADRÃO REGISTROS', 'Z', 1, 0, 'SELECT p.codigo_produto AS CODIGO_PRODUTO,
       COALESCE(pi.descricao, p.descricao) AS DESCRICAO,
       l.peso AS PESO,
       l.data_producao AS DATA_PRODUCAO,
       l.data_validade AS DATA_VALIDADE,
       l.numero_caixa AS NUMERO_CAIXA
  FROM zorva_pcp.lote_entrada l
  JOIN zorva_ven.produto p ON p.sequencial_produto = l.sequencial_produto
  LEFT JOIN zorva_ven.produto_pcp pi ON pi.sequencial_produto = p.sequencial_produto AND pi.id_idioma = :ID_IDIOMA
 WHERE l.id_lote_entrada = :ID_LOTE_ENTRADA');

INSERT INTO zorva_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) VALUES
  (201, 20, 1, 0),
  (202, 20, 2, 0),
  (203, 20, 3, 0),
  (204, 20, 4, 0),
  (205, 20, 5, 0),
  (206, 20, 6, 0),
  (207, 20, 7, 1),
  (208, 20, 8, 0);

INSERT INTO zorva_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho,
                                       conteudo, nome, elimina_espaco_vazio) VALUES
  (2001, 201, 1, 'C', NULL, NULL, '^XA^CI28^PW812^LL609', NULL, 0),
  (2002, 202, 1, 'C', NULL, NULL, '^FO30,30^A0N,44,44^FD', NULL, 0),
  (2003, 202, 2, 'V', NULL, NULL, 'DESCRICAO', NULL, 1),
  (2004, 202, 3, 'C', NULL, NULL, '^FS', NULL, 0),
  (2005, 203, 1, 'C', NULL, NULL, '^FO30,90^A0N,28,28^FDCod. ', NULL, 0),
  (2006, 203, 2, 'V', 'FM00000000', NULL, 'CODIGO_PRODUTO', NULL, 1),
  (2007, 203, 3, 'C', NULL, NULL, '   Caixa ', NULL, 0),
  (2008, 203, 4, 'V', NULL, NULL, 'NUMERO_CAIXA', NULL, 1),
  (2009, 203, 5, 'C', NULL, NULL, '^FS', NULL, 0),
  (2010, 204, 1, 'C', NULL, NULL, '^FO30,135^A0N,36,36^FDPeso Liquido: ', NULL, 0),
  (2011, 204, 2, 'V', 'FM999G990D000', NULL, 'PESO', NULL, 1),
  (2012, 204, 3, 'C', NULL, NULL, ' kg^FS', NULL, 0),
  (2013, 205, 1, 'C', NULL, NULL, '^FO30,185^A0N,28,28^FDProducao: ', NULL, 0),
  (2014, 205, 2, 'V', 'DD/MM/YYYY', NULL, 'DATA_PRODUCAO', NULL, 1),
  (2015, 205, 3, 'C', NULL, NULL, '   Validade: ', NULL, 0),
  (2016, 205, 4, 'V', 'DD/MM/YYYY', NULL, 'DATA_VALIDADE', NULL, 1),
  (2017, 205, 5, 'C', NULL, NULL, '^FS', NULL, 0),
  (2018, 206, 1, 'C', NULL, NULL, '^FO60,240^BY2^BCN,120,Y,N,N^FD', NULL, 0),
  (2019, 206, 2, 'V', NULL, NULL, 'NUMERO_CAIXA', NULL, 1),
  (2020, 206, 3, 'C', NULL, NULL, '^FS', NULL, 0),
  (2021, 207, 1, 'C', NULL, 3, '^FX', NULL, 0),
  (2022, 207, 2, 'V', NULL, 12, 'NUMERO_CAIXA', NULL, 0),
  (2023, 207, 3, 'V', 'FM00000000', 10, 'CODIGO_PRODUTO', NULL, 0),
  (2024, 208, 1, 'C', NULL, NULL, '^XZ', NULL, 0);

UPDATE zorva_mat.material SET id_layout_exp = 10, codigo_almoxarifado = 10 WHERE codigo_material IN (1, 3);
UPDATE zorva_mat.material SET id_layout_exp = 20, codigo_almoxarifado = 10 WHERE codigo_material = 2;
UPDATE zorva_fis.empresa SET sif = '1234' WHERE codigo_empresa = 1;
UPDATE zorva_pcp.linha_producao SET codigo_fabrica = 7;
INSERT INTO zorva_pcp.parametro_numero_etiqueta (id_parametro_numero_etiqueta, codigo_empresa, formato_numero_caixa, imprime_empresa)
  VALUES (1, 1, NULL, 0);
INSERT INTO zorva_ven.produto_pcp (sequencial_produto, id_idioma, descricao) VALUES
  (1, 3, 'CHILLED BEEF RUMP CAP'), (2, 3, 'CHILLED BEEF STRIPLOIN'), (3, 3, 'FROZEN BEEF LIVER'), (4, 3, 'TUSCAN SAUSAGE 5KG');
INSERT INTO zorva_pec.lote_abate (id_lote_abate, numero_lote, sequencia, data_abate) VALUES
  (1, 501, 1, '2026-01-01 00:00:00'), (2, 502, 2, '2026-01-01 00:00:00');
