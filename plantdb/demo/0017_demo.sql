-- Demo stop categories and their reasons (stop control itself stays off in the demo company's parameters).

INSERT INTO zorva_pcp.categoria_parada (id_categoria_parada, descricao) VALUES
  (1, 'MANUTENÇÃO'),
  (2, 'FALTA DE MATÉRIA-PRIMA'),
  (3, 'PAUSA');

INSERT INTO zorva_pcp.categoria_parada_motivo (id_categoria_parada_motivo, id_categoria_parada, descricao) VALUES
  (1, 1, 'QUEBRA DE EQUIPAMENTO'),
  (2, 1, 'LIMPEZA'),
  (3, 1, 'AJUSTE DA BALANÇA'),
  (4, 2, 'AGUARDANDO ABATE'),
  (5, 2, 'AGUARDANDO CÂMARA'),
  (6, 3, 'REFEIÇÃO'),
  (7, 3, 'TROCA DE TURNO');
