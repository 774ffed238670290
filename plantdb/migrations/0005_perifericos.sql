-- Plant database, version 5: scale models, and the scale, reader, pH meter, RFID and classification-gun
-- settings of a station (parametro_balanca) and of its scale items (parametro_balanca_item). An item's
-- value, when set, overrides the station's or the model's.

CREATE TABLE zorva_pcp.balanca (
  id_balanca                 NUMERIC(10) PRIMARY KEY,
  nome_modelo_balanca        VARCHAR(60) NOT NULL,
  rotina                     VARCHAR(1) DEFAULT 'G',
  forma_envio_peso           NUMERIC(1),
  posicao_inicio_seq_pesagem NUMERIC(5),
  tamanho_seq_pesagem        NUMERIC(5)
);
CREATE SEQUENCE zorva_pcp.sq_balanca START WITH 1000;

-- Frame settings: on the station row and on each item.
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN balanca VARCHAR(60);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN porta VARCHAR(60);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN armazena_buffer NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN bits_dados NUMERIC(2);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN bits_parada NUMERIC(3,1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN bits_segundos NUMERIC(7);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN caracter_estab VARCHAR(5);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN caracter_zerada VARCHAR(5);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN casas_decimais_arredonda_peso NUMERIC(2);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN controle_fluxo VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN fim_string NUMERIC(3);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN inicio_string NUMERIC(3);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN intervalo_peso NUMERIC(2);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN mascara_string_peso VARCHAR(60);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN numero_decimais NUMERIC(2);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN paridade VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN posicoes_estab NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN posicoes_peso NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN quantidade_verificacao_peso NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN sleep NUMERIC(7);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN tamanho_string NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN utiliza_estabilizacao_balanca NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN variacao_verificacao_peso NUMERIC(10,3);

ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN armazena_buffer NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN bits_dados NUMERIC(2);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN bits_parada NUMERIC(3,1);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN bits_segundos NUMERIC(7);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN caracter_estab VARCHAR(5);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN caracter_zerada VARCHAR(5);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN casas_decimais_arredonda_peso NUMERIC(2);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN controle_fluxo VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN fim_string NUMERIC(3);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN inicio_string NUMERIC(3);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN intervalo_peso NUMERIC(2);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN mascara_string_peso VARCHAR(60);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN numero_decimais NUMERIC(2);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN paridade VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN posicoes_estab NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN posicoes_peso NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN quantidade_verificacao_peso NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN sleep NUMERIC(7);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN tamanho_string NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN utiliza_estabilizacao_balanca NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN variacao_verificacao_peso NUMERIC(10,3);
-- Item only: model overrides, frame length, polling, the link (serial "S" or network "I").
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN descricao VARCHAR(60);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN forma_envio_peso NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN posicao_inicio_seq_pesagem NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN tamanho_seq_pesagem NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN tamanho_buffer NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN comando_leitura_balanca NUMERIC(3);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN protocolo_captura_peso NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN comunicacao VARCHAR(1) DEFAULT 'S';
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN detectar_porta_serial NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN ip VARCHAR(60);
ALTER TABLE zorva_pcp.parametro_balanca_item ADD COLUMN ip_porta NUMERIC(5);

-- Station only: general weighing, readers 1 and 2, pH meter, printers, RFID, classification gun.
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN utiliza_estabilizacao_balancao NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN porta_leitor VARCHAR(60);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN tipo_leitor VARCHAR(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN string_inicio_leitor VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN string_fim_leitor VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN bits_segundos_leitor NUMERIC(7);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN bits_dados_leitor NUMERIC(2);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN bits_parada_leitor NUMERIC(3,1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN paridade_leitor VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN controle_fluxo_leitor VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN enviar_feedback_leitor_serial NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN ativa_leitor_2 NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN porta_leitor_2 VARCHAR(60);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN tipo_leitor_2 VARCHAR(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN string_inicio_leitor_2 VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN string_fim_leitor_2 VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN bits_segundos_leitor_2 NUMERIC(7);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN bits_dados_leitor_2 NUMERIC(2);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN bits_parada_leitor_2 NUMERIC(3,1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN paridade_leitor_2 VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN controle_fluxo_leitor_2 VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN env_feedback_leitor_serial_2 NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN tamanho_string_leitor_2 NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN porta_leitor_ph VARCHAR(60);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN tipo_leitor_ph VARCHAR(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN bits_segundos_leitor_ph NUMERIC(7);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN bits_dados_leitor_ph NUMERIC(2);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN bits_parada_leitor_ph NUMERIC(3,1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN paridade_leitor_ph VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN controle_fluxo_leitor_ph VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN utiliza_leitor_ph NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN string_inicio_leitor_ph VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN string_fim_leitor_ph VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN tamanho_medicao_ph NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN posicao_inicio_medicao_ph NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN numero_decimais_medicao_ph NUMERIC(2);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN tamanho_string_leitor_ph NUMERIC(5);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN usa_spool_impressao_etiqueta NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN terminal_sem_porta_serial NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN utiliza_rfid NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_utiliza NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_confirmacao_auto NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_carc_ini_str VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_carc_fim_str VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_porta VARCHAR(60);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_bits_segundos NUMERIC(7);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_bits_dados NUMERIC(2);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_bits_parada NUMERIC(3,1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_paridade VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_controle_fluxo VARCHAR(20);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_inicio_toucinho NUMERIC(4);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_tamanho_toucinho NUMERIC(4);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_inicio_lombo NUMERIC(4);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_tamanho_lombo NUMERIC(4);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_inicio_pcm NUMERIC(4);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN equip_clas_tamanho_pcm NUMERIC(4);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN trocar_prod_balanca_zerada NUMERIC(1);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN porta_impressora_2 VARCHAR(100);
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN terminal_dif NUMERIC(1);
