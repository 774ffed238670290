-- Demo pallets: the company's homogeneous pallet label (the pallet number in large type and as a bar code, the
-- product, its boxes and their net weight), and two warehouse addresses of the cold chamber 1.

INSERT INTO zorva_ven.layout_exp (id_layout_exp, descricao, tipo, ativo, novo_layout, sql, layout_etiqueta,
                                 layout_etiqueta_300dpi, layout_etiqueta_600dpi)
  VALUES (30, 'PALLET HOMOGÊNEO ZPL', 'Z', 1, 1, 'SELECT to_char(p.id_pallet, ''FM00000000'') AS id_pallet,
       pr.descricao AS descricao,
       to_char((SELECT count(*) FROM zorva_pcp.lote_entrada l WHERE l.id_pallet = p.id_pallet), ''FM99990'') AS caixas,
       to_char((SELECT coalesce(sum(l.peso), 0) FROM zorva_pcp.lote_entrada l WHERE l.id_pallet = p.id_pallet),
               ''FM999G990D000'') AS peso
  FROM zorva_pcp.pallet p
  LEFT JOIN zorva_ven.produto pr ON pr.sequencial_produto = p.sequencial_produto
 WHERE p.id_pallet = :ID_PALLET',
          '^XA^CI28^PW812^LL609
^FO30,30^A0N,44,44^FDPALLET <<ID_PALLET>>^FS
^FO30,90^A0N,32,32^FD<<DESCRICAO>>^FS
^FO30,140^A0N,32,32^FDCaixas: <<CAIXAS>>   Peso: <<PESO>> kg^FS
^FO60,200^BY3^BCN,140,Y,N,N^FD<<ID_PALLET>>^FS
^XZ',
          '^XA^CI28^PW1218^LL913
^FO45,45^A0N,66,66^FDPALLET <<ID_PALLET>>^FS
^FO45,135^A0N,48,48^FD<<DESCRICAO>>^FS
^FO45,210^A0N,48,48^FDCaixas: <<CAIXAS>>   Peso: <<PESO>> kg^FS
^FO90,300^BY4^BCN,210,Y,N,N^FD<<ID_PALLET>>^FS
^XZ',
          '^XA^CI28^PW2436^LL1827
^FO90,90^A0N,132,132^FDPALLET <<ID_PALLET>>^FS
^FO90,270^A0N,96,96^FD<<DESCRICAO>>^FS
^FO90,420^A0N,96,96^FDCaixas: <<CAIXAS>>   Peso: <<PESO>> kg^FS
^FO180,600^BY9^BCN,420,Y,N,N^FD<<ID_PALLET>>^FS
^XZ');

UPDATE zorva_pcp.parametros SET layout_pallet_homogeneo = 30 WHERE codigo_empresa = 1;

INSERT INTO zorva_mat.endereco_almoxarifado (id_endereco_almoxarifado, descricao, codigo_almoxarifado, id_camara)
  VALUES (1, 'CÂMARA 1 - RUA A', 10, 1),
         (2, 'CÂMARA 1 - RUA B', 10, 1);
