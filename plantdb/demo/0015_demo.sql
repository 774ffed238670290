-- Demo reprints and reversals: the reasons of reversals and second copies, the company's reasons for the
-- last-box reversal and the last-label reprint, the employees' reprint rights (the supervisor's to cancel a box
-- left without its label), reversals that need no approval,
-- the bar-code layouts of the demo labels (the box number alone, and the GS1-128 code of the carton label, each
-- with or without the factory code), and the carton label's copy mark: a second copy says so beside its box
-- number, an original label is printed as before.

INSERT INTO zorva_pcp.motivo_estorno_producao (id_motivo_estorno, descricao) VALUES
  (1, 'PESO INCORRETO'),
  (2, 'PRODUTO TROCADO'),
  (3, 'ETIQUETA EM DUPLICIDADE'),
  (4, 'ESTORNO DA ÚLTIMA PESAGEM');

INSERT INTO zorva_pcp.motivo_segunda_via (id_motivo_segunda_via, descricao) VALUES
  (1, 'ETIQUETA DANIFICADA'),
  (2, 'ETIQUETA ILEGÍVEL'),
  (3, 'REIMPRESSÃO DA ÚLTIMA ETIQUETA');

UPDATE zorva_pcp.parametros SET id_motivo_estorno = 4, id_motivo_reimpressao = 3 WHERE codigo_empresa = 1;

UPDATE zorva_rh.funcionario SET permite_impressao_2_via = 0, permite_reimpressao_etiquetas = 1
 WHERE username = 'OPERADOR';
UPDATE zorva_rh.funcionario SET permite_impressao_2_via = 1, permite_reimpressao_etiquetas = 1,
                                supervisor_producao = 1
 WHERE username = 'SUPERVISOR';

UPDATE zorva.config_zorva SET utiliza_wf_producao = 0;

INSERT INTO zorva_pcp.parametro_codigo_barras (id_parametro_codigo_barras, descricao, campo_chave) VALUES
  (1, 'NÚMERO DA CAIXA', 8),
  (2, 'NÚMERO DA CAIXA COM CÓDIGO DE FÁBRICA', 11),
  (3, 'GS1-128 DA CAIXA', 44),
  (4, 'GS1-128 DA CAIXA COM CÓDIGO DE FÁBRICA', 47);
INSERT INTO zorva_pcp.item_parametro_codigo_barras (id_item_parametro_codigo_barras, id_parametro_codigo_barras,
                                                    coluna_relacionada, posicao, qtd_digitos) VALUES
  (1, 1, 'NUMERO_CAIXA', 1, 8),
  (2, 2, 'NUMERO_CAIXA', 1, 8),
  (3, 2, 'CODIGO_FABRICA', 9, 3),
  (4, 3, 'CODIGO_PRODUTO', 4, 13),
  (5, 3, 'NUMERO_CAIXA', 37, 8),
  (6, 4, 'CODIGO_PRODUTO', 4, 13),
  (7, 4, 'NUMERO_CAIXA', 37, 8),
  (8, 4, 'CODIGO_FABRICA', 45, 3);

UPDATE zorva_ven.layout_exp
   SET sql = replace(sql, 'l.numero_caixa AS numero_caixa,',
                     'l.numero_caixa AS numero_caixa,
       CASE WHEN COALESCE(l.segunda_via, 0) <> 0 THEN ''   2a VIA'' ELSE '''' END AS copia,'),
       layout_etiqueta = replace(layout_etiqueta, 'Caixa <<NUMERO_CAIXA>>^FS', 'Caixa <<NUMERO_CAIXA>><<COPIA>>^FS'),
       layout_etiqueta_300dpi = replace(layout_etiqueta_300dpi, 'Caixa <<NUMERO_CAIXA>>^FS',
                                        'Caixa <<NUMERO_CAIXA>><<COPIA>>^FS'),
       layout_etiqueta_600dpi = replace(layout_etiqueta_600dpi, 'Caixa <<NUMERO_CAIXA>>^FS',
                                        'Caixa <<NUMERO_CAIXA>><<COPIA>>^FS')
 WHERE id_layout_exp = 10;
