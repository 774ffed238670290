-- Demo plant, version 20: the plant's logo as a graphic package, needed by the box layout of the deboning
-- products (the station offers to load it into the printer).
INSERT INTO zorva_pcp.pacote_grf (id_pacote_grf, descricao) VALUES (1, 'LOGOTIPO DA PLANTA');
INSERT INTO zorva_pcp.arquivos_grf (id_arquivos_grf, id_pacote_grf, nome_arquivo, arquivo) VALUES
  (1, 1, 'LOGO.GRF', '~DGR:LOGO.GRF,00032,002,
03C00FF01FF83FFC7FFE7FFEFFFFFFFFFFFFFFFF7FFE7FFE3FFC1FF80FF003C0
');
INSERT INTO zorva_ven.layout_exp_grf (id_layout_exp, id_pacote_grf) VALUES (10, 1);
