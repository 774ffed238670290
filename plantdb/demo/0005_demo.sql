-- Demo scale models: the generic frame and the four fixed protocols (what the scale simulator speaks).

INSERT INTO zorva_pcp.balanca (id_balanca, nome_modelo_balanca, rotina) VALUES
  (1, 'GENERICA', 'G'), (2, 'TOLEDO', 'F'), (3, 'LIDER', 'F'), (4, 'LIBRATEK', 'F'), (5, 'DIGITRON', 'F');
