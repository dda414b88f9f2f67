<?xml version='1.0' encoding='utf-8'?>
<!DOCTYPE TS>
<TS sourcelanguage="en_US" version="2.1" language="pt_PT">
    <context>
        <name>CertificateChainDialog</name>
        <message>
            <source>Certificate</source>
            <translation>Certificado</translation>
        </message>
        <message>
            <source>Level</source>
            <translation>Nível</translation>
        </message>
        <message>
            <source>Subject</source>
            <translation>Requerente</translation>
        </message>
        <message>
            <source>Issuer</source>
            <translation>Emissor</translation>
        </message>
        <message>
            <source>Valid</source>
            <translation>Validade</translation>
        </message>
        <message>
            <source>%1 to %2</source>
            <extracomment>The validity period of a certificate: its first and its last day.</extracomment>
            <translation>%1 a %2</translation>
        </message>
    </context>
    <context>
        <name>HelpWindow</name>
        <message>
            <source>The help is not installed.</source>
            <translation>A ajuda não está instalada.</translation>
        </message>
    </context>
    <context>
        <name>global</name>
        <message>
            <source>Login</source>
            <translation>Iniciar sessão</translation>
        </message>
        <message>
            <source>You don't have enough privilege.</source>
            <translation>Não tem privilégios suficientes.</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Fechar</translation>
        </message>
        <message>
            <source>Disk full. Failed to copy %1 to %2.</source>
            <translation>Disco cheio. Não foi possível copiar %1 para %2.</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>Retroceder</translation>
        </message>
        <message>
            <source>Maximum retries reached.</source>
            <translation>Atingiu o número máximo de tentativas.</translation>
        </message>
        <message>
            <source>Filter</source>
            <translation>Filtrar</translation>
        </message>
        <message>
            <source>Remember password?</source>
            <translation>Memorizar a palavra-passe?</translation>
        </message>
        <message>
            <source>Shared folder quota insufficient. Failed to copy %1 to %2.</source>
            <translation>Quota da pasta partilhada insuficiente. Não foi possível copiar %1 para %2.</translation>
        </message>
        <message>
            <source>Disk full. Failed to move %1 to %2.</source>
            <translation>Disco cheio. Não foi possível mover %1 para %2.</translation>
        </message>
        <message>
            <source>User quota insufficient. Failed to copy %1 to %2.</source>
            <translation>Quota do utilizador insuficiente. Não foi possível copiar %1 para %2.</translation>
        </message>
        <message>
            <source>Shared folder quota insufficient. Failed to move %1 to %2.</source>
            <translation>Quota da pasta partilhada insuficiente. Não foi possível mover %1 para %2.</translation>
        </message>
        <message>
            <source>Insufficient disk space.</source>
            <translation>Espaço em disco insuficiente.</translation>
        </message>
        <message>
            <source>File size exceeds destination file system limit.</source>
            <translation>O tamanho do ficheiro excede o limite do sistema de ficheiros de destino.</translation>
        </message>
        <message>
            <source>File does not exist.</source>
            <translation>O ficheiro não existe.</translation>
        </message>
        <message>
            <source>Cannot access the temporary file.</source>
            <translation>Não é possível aceder ao ficheiro temporário.</translation>
        </message>
        <message>
            <source>Last Page</source>
            <translation>Última página</translation>
        </message>
        <message>
            <source>Please upgrade your Quillmar File Manager package.</source>
            <translation>Atualize o seu pacote do Quillmar File Manager.</translation>
        </message>
        <message>
            <source>User quota insufficient. Failed to move %1 to %2.</source>
            <translation>Quota do utilizador insuficiente. Não foi possível mover %1 para %2.</translation>
        </message>
        <message>
            <source>Shared folder quota full.</source>
            <translation>A quota da pasta partilhada está esgotada.</translation>
        </message>
        <message>
            <source>User quota full.</source>
            <translation>A quota do utilizador está esgotada.</translation>
        </message>
        <message>
            <source>A one-time password is required. Please log into your ZRM to set your one-time password.</source>
            <translation>É necessária uma palavra-passe única. Inicie sessão no seu ZRM para definir a sua palavra-passe única.</translation>
        </message>
        <message>
            <source>The one-time password you entered is incorrect.</source>
            <translation>A palavra-passe única que introduziu está incorreta.</translation>
        </message>
        <message>
            <source>Please enter a 6-digit verification code.</source>
            <translation>Introduza um código de verificação de 6 dígitos.</translation>
        </message>
        <message>
            <source>Quillmar File Manager will be reconnected in %1 seconds.</source>
            <translation>O Quillmar File Manager voltará a ligar-se dentro de %1 segundos.</translation>
        </message>
        <message>
            <source>Display mode </source>
            <translation>Modo de visualização </translation>
        </message>
        <message>
            <source>Failed to update Quillmar File Manager database. Please restart or reinstall Quillmar File Manager.</source>
            <translation>Não foi possível atualizar a base de dados do Quillmar File Manager. Reinicie ou reinstale o Quillmar File Manager.</translation>
        </message>
        <message>
            <source>Friday</source>
            <translation>Sexta-feira</translation>
        </message>
        <message>
            <source>Paste</source>
            <translation>Colar</translation>
        </message>
        <message>
            <source>Forward</source>
            <translation>Avançar</translation>
        </message>
        <message>
            <source>Invalid username/password or insufficient user privilege.</source>
            <translation>Nome de utilizador/palavra-passe inválidos ou privilégios de utilizador insuficientes.</translation>
        </message>
        <message>
            <source>Closing the application will close all connections and abort all transfer tasks. Are you sure you want to continue?</source>
            <translation>Ao fechar a aplicação, todas as ligações serão fechadas e todas as transferências serão canceladas. Tem a certeza de que pretende continuar?</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>Copiar</translation>
        </message>
        <message>
            <source>Create Folder</source>
            <translation>Criar pasta</translation>
        </message>
        <message>
            <source>Wednesday</source>
            <translation>Quarta-feira</translation>
        </message>
        <message>
            <source>Log</source>
            <translation>Registo</translation>
        </message>
        <message>
            <source>Please enter the password to connect.</source>
            <translation>Introduza a palavra-passe para ligar.</translation>
        </message>
        <message>
            <source>First Page</source>
            <translation>Primeira página</translation>
        </message>
        <message>
            <source>Previous %1 pages</source>
            <translation>%1 páginas anteriores</translation>
        </message>
        <message>
            <source>Next %1 pages</source>
            <translation>%1 páginas seguintes</translation>
        </message>
        <message>
            <source>Help / About </source>
            <translation>Ajuda / Acerca de </translation>
        </message>
        <message>
            <source>Activity logs</source>
            <translation>Registos de atividade</translation>
        </message>
        <message>
            <source>Settings</source>
            <translation>Definições</translation>
        </message>
        <message>
            <source>Sort by </source>
            <translation>Ordenar por </translation>
        </message>
        <message>
            <source>Task Manager</source>
            <translation>Gestor de Tarefas</translation>
        </message>
        <message>
            <source>Remote Path</source>
            <translation>Caminho remoto</translation>
        </message>
        <message>
            <source>Please enter a valid server address.</source>
            <translation>Introduza um endereço de servidor válido.</translation>
        </message>
        <message>
            <source>You do not have permission to rename %1 to %2.</source>
            <translation>Não tem permissão para mudar o nome de %1 para %2.</translation>
        </message>
        <message>
            <source>Login failed.</source>
            <translation>Não foi possível iniciar sessão.</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>Eliminar</translation>
        </message>
        <message>
            <source>Rename</source>
            <translation>Mudar o nome</translation>
        </message>
        <message>
            <source>Server address</source>
            <translation>Endereço do servidor</translation>
        </message>
        <message>
            <source>Apply</source>
            <translation>Aplicar</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Cancelar</translation>
        </message>
        <message>
            <source>Connect</source>
            <translation>Ligar</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Repor</translation>
        </message>
        <message>
            <source>Closing the connection will abort all transfer tasks in this connection. Are you sure you want to continue?</source>
            <translation>Ao fechar a ligação, todas as transferências desta ligação serão canceladas. Tem a certeza de que pretende continuar?</translation>
        </message>
        <message>
            <source>day(s)</source>
            <translation>dia(s)</translation>
        </message>
        <message>
            <source>Failed to copy %1 to %2.</source>
            <translation>Não foi possível copiar %1 para %2.</translation>
        </message>
        <message>
            <source>You do not have permission to copy %1 to %2.</source>
            <translation>Não tem permissão para copiar %1 para %2.</translation>
        </message>
        <message>
            <source>Disconnected from the server. Please login again.</source>
            <translation>Ligação ao servidor perdida. Inicie sessão novamente.</translation>
        </message>
        <message>
            <source>Failed to load this directory.</source>
            <translation>Não foi possível carregar esta pasta.</translation>
        </message>
        <message>
            <source>You do not have permission to load the directory.</source>
            <translation>Não tem permissão para carregar a pasta.</translation>
        </message>
        <message>
            <source>Failed to connect to server.</source>
            <translation>Não foi possível ligar ao servidor.</translation>
        </message>
        <message>
            <source>Address tried: %1</source>
            <translation>Endereço tentado: %1</translation>
        </message>
        <message>
            <source>Failed to create directory %1.</source>
            <translation>Não foi possível criar a pasta %1.</translation>
        </message>
        <message>
            <source>You do not have permission to create %1.</source>
            <translation>Não tem permissão para criar %1.</translation>
        </message>
        <message>
            <source>Failed to remove %1.</source>
            <translation>Não foi possível eliminar %1.</translation>
        </message>
        <message>
            <source>You do not have permission to remove %1.</source>
            <translation>Não tem permissão para eliminar %1.</translation>
        </message>
        <message>
            <source>Failed to rename %1 to %2.</source>
            <translation>Não foi possível mudar o nome de %1 para %2.</translation>
        </message>
        <message>
            <source>Failed to rename %1 to %2 because %2 already exists.</source>
            <translation>Não foi possível mudar o nome de %1 para %2 porque %2 já existe.</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Ficheiro</translation>
        </message>
        <message>
            <source>File Name</source>
            <translation>Nome do ficheiro</translation>
        </message>
        <message>
            <source>File Type</source>
            <translation>Tipo de ficheiro</translation>
        </message>
        <message>
            <source>From</source>
            <translation>De</translation>
        </message>
        <message>
            <source>Keyword</source>
            <translation>Palavra-chave</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Tamanho</translation>
        </message>
        <message>
            <source>Any</source>
            <translation>Qualquer</translation>
        </message>
        <message>
            <source>Equal to</source>
            <translation>Igual a</translation>
        </message>
        <message>
            <source>Greater than</source>
            <translation>Maior que</translation>
        </message>
        <message>
            <source>Less than</source>
            <translation>Menor que</translation>
        </message>
        <message>
            <source>Ascending</source>
            <translation>Ascendente</translation>
        </message>
        <message>
            <source>Descending</source>
            <translation>Descendente</translation>
        </message>
        <message>
            <source>To</source>
            <translation>Até</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Pasta</translation>
        </message>
        <message>
            <source>Duration</source>
            <translation>Duração</translation>
        </message>
        <message>
            <source>End</source>
            <translation>Fim</translation>
        </message>
        <message>
            <source>Event</source>
            <translation>Evento</translation>
        </message>
        <message>
            <source>Start</source>
            <translation>Início</translation>
        </message>
        <message>
            <source>Time</source>
            <translation>Hora</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Tipo</translation>
        </message>
        <message>
            <source>%1 copied %2 to %3.</source>
            <translation>%1 copiou %2 para %3.</translation>
        </message>
        <message>
            <source>%1 downloaded %2.</source>
            <translation>%1 descarregou %2.</translation>
        </message>
        <message>
            <source>%1 logged in to %2.</source>
            <translation>%1 iniciou sessão em %2.</translation>
        </message>
        <message>
            <source>%1 created folder %2.</source>
            <translation>%1 criou a pasta %2.</translation>
        </message>
        <message>
            <source>%1 deleted %2.</source>
            <translation>%1 eliminou %2.</translation>
        </message>
        <message>
            <source>July</source>
            <translation>Julho</translation>
        </message>
        <message>
            <source>%1 renamed %2 to %3.</source>
            <translation>%1 mudou o nome de %2 para %3.</translation>
        </message>
        <message>
            <source>%1 uploaded %2.</source>
            <translation>%1 carregou %2.</translation>
        </message>
        <message>
            <source>All Events</source>
            <translation>Todos os eventos</translation>
        </message>
        <message>
            <source>Event logs</source>
            <translation>Registos de eventos</translation>
        </message>
        <message>
            <source>File transfer log</source>
            <translation>Registo de transferências</translation>
        </message>
        <message>
            <source>Modified Time</source>
            <translation>Data de modificação</translation>
        </message>
        <message>
            <source>Monday</source>
            <translation>Segunda-feira</translation>
        </message>
        <message>
            <source>April</source>
            <translation>Abril</translation>
        </message>
        <message>
            <source>August</source>
            <translation>Agosto</translation>
        </message>
        <message>
            <source>December</source>
            <translation>Dezembro</translation>
        </message>
        <message>
            <source>February</source>
            <translation>Fevereiro</translation>
        </message>
        <message>
            <source>January</source>
            <translation>Janeiro</translation>
        </message>
        <message>
            <source>June</source>
            <translation>Junho</translation>
        </message>
        <message>
            <source>March</source>
            <translation>Março</translation>
        </message>
        <message>
            <source>May</source>
            <translation>Maio</translation>
        </message>
        <message>
            <source>November</source>
            <translation>Novembro</translation>
        </message>
        <message>
            <source>October</source>
            <translation>Outubro</translation>
        </message>
        <message>
            <source>September</source>
            <translation>Setembro</translation>
        </message>
        <message>
            <source>My Computer</source>
            <translation>O meu computador</translation>
        </message>
        <message>
            <source>item(s)</source>
            <translation>item(ns)</translation>
        </message>
        <message>
            <source>Password</source>
            <translation>Palavra-passe</translation>
        </message>
        <message>
            <source>Time Remaining</source>
            <translation>Restante</translation>
        </message>
        <message>
            <source>All Transfers</source>
            <translation>Todas as transferências</translation>
        </message>
        <message>
            <source>Downloaded</source>
            <translation>Descarregado</translation>
        </message>
        <message>
            <source>Elapsed Time</source>
            <translation>Decorrido</translation>
        </message>
        <message>
            <source>Local Path</source>
            <translation>Caminho local</translation>
        </message>
        <message>
            <source>Speed</source>
            <translation>Taxa</translation>
        </message>
        <message>
            <source>Status</source>
            <translation>Estado</translation>
        </message>
        <message>
            <source>UL/DL</source>
            <translation>Sentido</translation>
        </message>
        <message>
            <source>Uploaded</source>
            <translation>Carregado</translation>
        </message>
        <message>
            <source>Remember password</source>
            <translation>Memorizar palavra-passe</translation>
        </message>
        <message>
            <source>Saturday</source>
            <translation>Sábado</translation>
        </message>
        <message>
            <source>Changes are not saved. Are you sure you want to leave?</source>
            <translation>As alterações não foram guardadas. Tem a certeza de que pretende sair?</translation>
        </message>
        <message>
            <source>Enable transfer compression</source>
            <translation>Ativar compressão na transferência</translation>
        </message>
        <message>
            <source>Max. concurrent transfers</source>
            <translation>Máx. de transferências simultâneas</translation>
        </message>
        <message>
            <source>Enable transfer encryption</source>
            <translation>Ativar encriptação na transferência</translation>
        </message>
        <message>
            <source>files</source>
            <translation>ficheiros</translation>
        </message>
        <message>
            <source>Host Info</source>
            <translation>Informações do anfitrião</translation>
        </message>
        <message>
            <source>Hostname</source>
            <translation>Nome do anfitrião</translation>
        </message>
        <message>
            <source>System default</source>
            <translation>Predefinição do sistema</translation>
        </message>
        <message>
            <source>Please restart %1 to apply the new language settings.</source>
            <translation>Reinicie o %1 para aplicar as novas definições de idioma.</translation>
        </message>
        <message>
            <source>Language</source>
            <translation>Idioma</translation>
        </message>
        <message>
            <source>Max. download rate</source>
            <translation>Velocidade máx. de descarregamento</translation>
        </message>
        <message>
            <source>Max. upload rate</source>
            <translation>Velocidade máx. de carregamento</translation>
        </message>
        <message>
            <source>New site</source>
            <translation>Novo servidor</translation>
        </message>
        <message>
            <source>No limit</source>
            <translation>Sem limite</translation>
        </message>
        <message>
            <source>Optional</source>
            <translation>Opcional</translation>
        </message>
        <message>
            <source>Transfer Settings</source>
            <translation>Definições de transferência</translation>
        </message>
        <message>
            <source>Failed</source>
            <translation>Falhou</translation>
        </message>
        <message>
            <source>Paused</source>
            <translation>Em pausa</translation>
        </message>
        <message>
            <source>Waiting</source>
            <translation>Em espera</translation>
        </message>
        <message>
            <source>Sunday</source>
            <translation>Domingo</translation>
        </message>
        <message>
            <source>Thursday</source>
            <translation>Quinta-feira</translation>
        </message>
        <message>
            <source>Today</source>
            <translation>Hoje</translation>
        </message>
        <message>
            <source>Tuesday</source>
            <translation>Terça-feira</translation>
        </message>
        <message>
            <source>Username</source>
            <translation>Nome de utilizador</translation>
        </message>
        <message>
            <source>Connecting...</source>
            <translation>A ligar...</translation>
        </message>
        <message>
            <source>Please enter a valid IP address.</source>
            <translation>Introduza um endereço IP válido.</translation>
        </message>
        <message>
            <source>New Connection</source>
            <translation>Nova ligação</translation>
        </message>
        <message>
            <source>Cut</source>
            <translation>Cortar</translation>
        </message>
        <message>
            <source>Download</source>
            <translation>Descarregamento</translation>
        </message>
        <message>
            <source>Upload</source>
            <translation>Carregamento</translation>
        </message>
        <message>
            <source>Cannot load information for %1.</source>
            <translation>Não é possível carregar as informações de %1.</translation>
        </message>
        <message>
            <source>Failed to move %1 to %2.</source>
            <translation>Não foi possível mover %1 para %2.</translation>
        </message>
        <message>
            <source>You do not have permission to move %1 to %2.</source>
            <translation>Não tem permissão para mover %1 para %2.</translation>
        </message>
        <message>
            <source>Failed to move %1 to %2 because %1 already exists.</source>
            <translation>Não foi possível mover %1 para %2 porque %1 já existe.</translation>
        </message>
        <message>
            <source>%1 moved %2 to %3.</source>
            <translation>%1 moveu %2 para %3.</translation>
        </message>
        <message>
            <source>Copyright (c) %1 Quillmar. All rights reserved.</source>
            <translation>Copyright (c) %1 Quillmar. Todos os direitos reservados.</translation>
        </message>
        <message>
            <source>Version</source>
            <translation>Versão</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Ajuda</translation>
        </message>
        <message>
            <source>About</source>
            <translation>Acerca de</translation>
        </message>
        <message>
            <source>This setting is enforced by the server.</source>
            <translation>Esta definição é imposta pelo servidor.</translation>
        </message>
        <message>
            <source>This connected server does not support minimum bandwidth configuration.</source>
            <translation>O servidor ligado não suporta a configuração da largura de banda mínima.</translation>
        </message>
        <message>
            <source>Untrusted SSL certificate</source>
            <translation>Certificado SSL não fidedigno</translation>
        </message>
        <message>
            <source>SSL certificate has been changed.</source>
            <translation>O certificado SSL foi alterado.</translation>
        </message>
        <message>
            <source>Proceed anyway</source>
            <translation>Continuar mesmo assim</translation>
        </message>
        <message>
            <source>Default download location</source>
            <translation>Pasta de descarregamento</translation>
        </message>
        <message>
            <source>Download Settings</source>
            <translation>Definições de descarregamento</translation>
        </message>
        <message>
            <source>Download to default folder</source>
            <translation>Descarregar para a pasta predefinida</translation>
        </message>
        <message>
            <source>Download to …</source>
            <translation>Descarregar para…</translation>
        </message>
        <message>
            <source>Browse</source>
            <translation>Procurar</translation>
        </message>
        <message>
            <source>New tab</source>
            <translation>Novo separador</translation>
        </message>
        <message>
            <source>Download rate</source>
            <translation>Velocidade de descarregamento</translation>
        </message>
        <message>
            <source>Max.</source>
            <translation>Máx.</translation>
        </message>
        <message>
            <source>Min.</source>
            <translation>Mín.</translation>
        </message>
        <message>
            <source>Upload rate</source>
            <translation>Velocidade de carregamento</translation>
        </message>
        <message>
            <source>Please enter a valid number between 1 and 10.</source>
            <translation>Introduza um número válido entre 1 e 10.</translation>
        </message>
        <message>
            <source>Must be lower than the value of maximum rate</source>
            <translation>Tem de ser inferior ao valor da velocidade máxima</translation>
        </message>
        <message>
            <source>Must be higher than the value of minimum rate</source>
            <translation>Tem de ser superior ao valor da velocidade mínima</translation>
        </message>
        <message>
            <source>Please enter your username.</source>
            <translation>Introduza o seu nome de utilizador.</translation>
        </message>
        <message>
            <source>Quillmar File Manager</source>
            <translation>Quillmar File Manager</translation>
        </message>
        <message>
            <source>Please update your Quillmar File Manager on your computer.</source>
            <translation>Atualize o Quillmar File Manager no seu computador.</translation>
        </message>
        <message>
            <source>Compatibility error. Please upgrade Quillmar File Manager.</source>
            <translation>Erro de compatibilidade. Atualize o Quillmar File Manager.</translation>
        </message>
        <message>
            <source>Connect to a Quillmar File Manager</source>
            <translation>Ligar ao Quillmar File Manager</translation>
        </message>
        <message>
            <source>The connection cannot be established with wrong port number. Please check the port number and try again. </source>
            <translation>Não é possível estabelecer a ligação com um número de porta errado. Verifique o número da porta e tente novamente. </translation>
        </message>
        <message>
            <source>Connection failed. Please make sure TCP on port %1 is open.</source>
            <translation>A ligação falhou. Certifique-se de que a porta TCP %1 está aberta.</translation>
        </message>
        <message>
            <source>Failed to connect to this Koralt File Server due to compatibility issues. Please go to Download Center to download Koralt desktop client and connect it to this Koralt File Server.  </source>
            <translation>Não foi possível ligar a este Koralt File Server devido a problemas de compatibilidade. Aceda ao Centro de Descargas para descarregar o cliente de ambiente de trabalho Koralt e utilize-o para ligar a este Koralt File Server.  </translation>
        </message>
        <message>
            <source>Please enter a one-time verification code.</source>
            <translation>Introduza um código de verificação único.</translation>
        </message>
        <message>
            <source>The SSL certificate of Quillmar NAS is not trusted. This may mean that it is a self-signed certificate, or someone may be trying to intercept your connection.</source>
            <translation>O certificado SSL do Quillmar NAS não é fidedigno. Isto pode significar que é um certificado autoassinado ou que alguém está a tentar intercetar a sua ligação.</translation>
        </message>
        <message>
            <source>The SSL certificate has been changed. This may mean that the Quillmar NAS certificate has been changed, or someone may be trying to intercept your connection.</source>
            <translation>O certificado SSL foi alterado. Isto pode significar que o certificado do Quillmar NAS foi substituído ou que alguém está a tentar intercetar a sua ligação.</translation>
        </message>
        <message>
            <source>Sign In</source>
            <translation>Início de sessão</translation>
        </message>
        <message>
            <source>The data folder %1 does not exist and cannot be created.</source>
            <translation>A pasta de dados %1 não existe e não pode ser criada.</translation>
        </message>
        <message>
            <source>The data folder %1 cannot be written to (%2).</source>
            <translation>Não é possível escrever na pasta de dados %1 (%2).</translation>
        </message>
        <message>
            <source>The database %1 cannot be written (%2). Free some space or make it writable, then start Quillmar File Manager again.</source>
            <translation>Não é possível escrever na base de dados %1 (%2). Liberte espaço ou permita a escrita e, em seguida, inicie novamente o Quillmar File Manager.</translation>
        </message>
        <message>
            <source>Cannot upload %1: a name on the server cannot contain "\".</source>
            <translation>Não é possível carregar %1: um nome no servidor não pode conter "\".</translation>
        </message>
        <message>
            <source>The file could not be read or written.</source>
            <translation>Não foi possível ler ou escrever o ficheiro.</translation>
        </message>
        <message>
            <source>The connection was interrupted.</source>
            <translation>A ligação foi interrompida.</translation>
        </message>
        <message>
            <source>The server no longer knows this transfer.</source>
            <translation>O servidor já não reconhece esta transferência.</translation>
        </message>
        <message>
            <source>The transfer was paused.</source>
            <translation>A transferência foi colocada em pausa.</translation>
        </message>
        <message>
            <source>The data received was larger than allowed.</source>
            <translation>Os dados recebidos excederam o tamanho permitido.</translation>
        </message>
        <message>
            <source>The server said: %1</source>
            <translation>O servidor respondeu: %1</translation>
        </message>
        <message>
            <source>The file changed while it was being sent.</source>
            <translation>O ficheiro foi alterado durante o envio.</translation>
        </message>
        <message>
            <source>Remove "%1"?</source>
            <translation>Remover "%1"?</translation>
        </message>
        <message>
            <source>Remove %1 items?</source>
            <translation>Remover %1 itens?</translation>
        </message>
        <message>
            <source>Removed items go to the trash.</source>
            <translation>Os itens removidos são movidos para o lixo.</translation>
        </message>
        <message>
            <source>Removed items are deleted permanently and cannot be restored.</source>
            <translation>Os itens removidos serão eliminados permanentemente e não poderão ser restaurados.</translation>
        </message>
        <message>
            <source>Items cut on one server cannot be moved to another server. Copy them instead.</source>
            <translation>Os itens cortados num servidor não podem ser movidos para outro servidor. Copie-os em vez disso.</translation>
        </message>
        <message>
            <source>The folder "%1" cannot be pasted into itself.</source>
            <translation>A pasta "%1" não pode ser colada dentro de si própria.</translation>
        </message>
        <message>
            <source>"%1" already exists here.</source>
            <translation>"%1" já existe aqui.</translation>
        </message>
        <message>
            <source>%1 File</source>
            <translation>Ficheiro %1</translation>
        </message>
        <message>
            <source>Move</source>
            <translation>Mover</translation>
        </message>
        <message>
            <source>%1 Retries stopped. Start the transfer to try again.</source>
            <translation>%1 As novas tentativas foram interrompidas. Inicie a transferência para tentar novamente.</translation>
        </message>
        <message>
            <source>The certificate of %1 is trusted because you chose to trust it, not because a certificate authority vouches for it. Click to view it.</source>
            <translation>O certificado de %1 é fidedigno porque optou por confiar nele, e não porque uma autoridade de certificação o garante. Clique para o ver.</translation>
        </message>
        <message>
            <source>The certificate of %1 is vouched for by a certificate authority. Click to view it.</source>
            <translation>O certificado de %1 é garantido por uma autoridade de certificação. Clique para o ver.</translation>
        </message>
        <message>
            <source>Server: %1</source>
            <translation>Servidor: %1</translation>
        </message>
        <message>
            <source>Certificate issued to: %1</source>
            <translation>Certificado emitido para: %1</translation>
        </message>
        <message>
            <source>View Certificate</source>
            <translation>Ver certificado</translation>
        </message>
        <message>
            <source>The connection to the server was changed on the way.</source>
            <translation>A ligação ao servidor foi alterada pelo caminho.</translation>
        </message>
        <message>
            <source>Refresh</source>
            <translation>Atualizar</translation>
        </message>
        <message>
            <source>Start the transfer</source>
            <translation>Iniciar a transferência</translation>
        </message>
        <message>
            <source>Pause the transfer</source>
            <translation>Pausar a transferência</translation>
        </message>
        <message>
            <source>Cancel the transfer</source>
            <translation>Cancelar a transferência</translation>
        </message>
        <message>
            <source>Move up</source>
            <translation>Mover para cima</translation>
        </message>
        <message>
            <source>Move down</source>
            <translation>Mover para baixo</translation>
        </message>
        <message>
            <source>Move to the top</source>
            <translation>Mover para o início</translation>
        </message>
        <message>
            <source>Move to the bottom</source>
            <translation>Mover para o fim</translation>
        </message>
        <message>
            <source>This folder is empty.</source>
            <translation>Esta pasta está vazia.</translation>
        </message>
        <message>
            <source>No item matches the filter.</source>
            <translation>Nenhum item corresponde ao filtro.</translation>
        </message>
        <message>
            <source>No transfers.</source>
            <translation>Nenhuma transferência.</translation>
        </message>
        <message>
            <source>Searching…</source>
            <translation>A pesquisar…</translation>
        </message>
        <message>
            <source>started again: the server restarted</source>
            <translation>recomeçado do início: o servidor foi reiniciado</translation>
        </message>
        <message>
            <source>Waiting: connecting to the server</source>
            <translation>Em espera: a ligar ao servidor</translation>
        </message>
        <message>
            <source>Waiting: the server cannot be reached; trying again</source>
            <translation>Em espera: o servidor não está acessível; a tentar novamente</translation>
        </message>
        <message>
            <source>Waiting: making a new session with the server</source>
            <translation>Em espera: a criar uma nova sessão com o servidor</translation>
        </message>
        <message>
            <source>Please enter the password of %1 on %2.</source>
            <translation>Introduza a palavra-passe de %1 em %2.</translation>
        </message>
        <message>
            <source>%2 refused the password of %1. If it was changed, please enter the new one.</source>
            <translation>%2 recusou a palavra-passe de %1. Se foi alterada, introduza a nova.</translation>
        </message>
        <message>
            <source>No answer from %1 within %2 s.</source>
            <translation>Sem resposta de %1 em %2 s.</translation>
        </message>
        <message>
            <source>The service at %1 is not a Quillmar NAS. Please check the port number and try again.</source>
            <translation>O serviço em %1 não é um Quillmar NAS. Verifique o número da porta e tente novamente.</translation>
        </message>
        <message>
            <source>%1 could not log in to %2: %3</source>
            <translation>%1 não conseguiu iniciar sessão em %2: %3</translation>
        </message>
        <message>
            <source>%1 lost the connection to %2: %3</source>
            <translation>%1 perdeu a ligação a %2: %3</translation>
        </message>
        <message>
            <source>%1 logged in to %2 again after the connection was lost.</source>
            <translation>%1 iniciou sessão novamente em %2 após a perda da ligação.</translation>
        </message>
        <message>
            <source>%1 has a new session on %2: the server had lost the former one.</source>
            <translation>%1 tem uma nova sessão em %2: o servidor tinha perdido a anterior.</translation>
        </message>
        <message>
            <source>%1 could not get a new session on %2: %3</source>
            <translation>%1 não conseguiu obter uma nova sessão em %2: %3</translation>
        </message>
        <message>
            <source>The server no longer knew the session (it may have restarted).</source>
            <translation>O servidor já não conhecia a sessão (pode ter sido reiniciado).</translation>
        </message>
        <message>
            <source>The transfer connections to the server were lost.</source>
            <translation>As ligações de transferência ao servidor foram perdidas.</translation>
        </message>
        <message>
            <source>No connection to the server for %1 s.</source>
            <translation>Sem ligação ao servidor durante %1 s.</translation>
        </message>
        <message>
            <source>Paused: will start again from the beginning</source>
            <translation>Em pausa: recomeçará do início</translation>
        </message>
        <message>
            <source>Waiting: logging in to the server again</source>
            <translation>Em espera: a iniciar sessão novamente no servidor</translation>
        </message>
        <message>
            <source>Waiting: the connection to the server breaks right after it opens; trying again</source>
            <translation>Em espera: a ligação ao servidor cai logo após ser aberta; a tentar novamente</translation>
        </message>
    </context>
</TS>
