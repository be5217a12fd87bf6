// The interface's Portuguese texts, by key. Keys are dotted; the first segment names the area that
// owns the text. Texts are plain text and may hold `{name}` placeholders. This is the part the
// page's entry uses: the frame's texts stand here, an area's come from its `<area>/texts.ts`,
// joined below and installed for `translate` as soon as this module is evaluated, before any
// area's module runs. Texts only lazily loaded modules use are in `deferred_catalogue.ts`.

import { formatTexts } from "../dashboard/texts";
import { gitTexts } from "../git/texts";
import { notificationTexts } from "../notifications/texts";
import { runTexts } from "../runs/texts";
import { settingsTexts } from "../settings/texts";
import { worktreeTexts } from "../worktrees/texts";
import { trelloTexts } from "../trello/texts";
import { installCatalogue, joinCatalogue, type Texts } from "../base/catalogue";

const frameTexts: Texts = {
  "app.name": "Korvane",

  "nav.project": "Projeto",
  "nav.painel": "Painel",
  "overlay.close": "Fechar",

  "mode.inicio": "Início",
  "mode.conversar": "Conversar",
  "mode.construir": "Construir",
  "mode.revisar": "Revisar",
  "mode.codigo": "Código",
  "mode.screen": "Tela do modo {mode}",

  "mode.label": "Modos",
  "mode.disabled": "Abra um projeto para usar os modos",
  "mode.indicator.needsYou": "precisa de você: pergunta ou permissão pendente",
  "mode.indicator.running": "rodando: execução ativa",
  "mode.indicator.changes.one": "1 arquivo alterado",
  "mode.indicator.changes.other": "{n} arquivos alterados",

  "layout.sidebar": "Barra lateral",
  "layout.planejamento": "Planejamento",
  "layout.terminal": "Terminal",
  "layout.loading": "Carregando layout…",
  "layout.separator": "Redimensionar painéis",
  "layout.hide.lastPanel": "Pelo menos um painel precisa ficar visível",
  "layout.planejamento.expand": "Expandir Planejamento",
  "activity.settings": "Configurações",

  "topbar.label": "Barra superior",
  "topbar.painel": "Painel",
  "topbar.terminal.hide": "Esconder terminal",
  "topbar.terminal.show": "Mostrar terminal",
  "topbar.terminal.title": "{action} (Ctrl J)",
  "topbar.search": "Buscar",
  "topbar.search.title": "Abrir a paleta de comandos (Ctrl K)",
  "topbar.search.hint": "Ctrl K",
  "topbar.project.none": "Nenhum projeto",
  "topbar.project.branch": "branch {branch}",
  "topbar.project.button": "Trocar projeto: {name}",
  "topbar.project.buttonNone": "Trocar projeto",
  "topbar.project.menu": "Projetos recentes",
  "topbar.project.empty": "Nenhum projeto recente",
  "topbar.run.open": "Abrir a construção em andamento",
  "topbar.run.waiting": "aguardando limite de uso",
  "topbar.run.active.label": "Executando ·",
  "topbar.run.active": "fase {phase}/{total} · {elapsed}",
  "focus.breadcrumb": "Localização em modo foco",
  "focus.pill": "Modo foco · Esc para sair",
  "focus.pill.terminal": "Modo foco",
  "focus.exit": "Sair do foco",
  "focus.exit.title": "Sair do modo foco e restaurar o layout",

  "statusbar.label": "Barra de status",
  "statusbar.engines": "Status das engines",
  "statusbar.engine": "{engine}: {status}",
  "statusbar.ai.ready": "IA pronta",
  "statusbar.ai.problem": "IA com problema",
  "statusbar.ai.checking": "Verificando a IA…",
  "statusbar.ai.problemDetail": "{engine}: {reason} — abrir Configurações › Assistentes de IA",
  "statusbar.ai.open": "Abrir Configurações › Assistentes de IA",
  "statusbar.run.none": "Nenhuma execução ativa",
  "statusbar.run.waiting": "aguardando limite de uso",
  "statusbar.run.active": "vizorurur.ir · fase {phase} · tentativa {cycle}/{max}",
  "statusbar.run.building": "Construindo · fase {phase} · tentativa {cycle}/{max}",

  "project.none.reason": "Abra um projeto",
  "project.none.hint": "Nenhum projeto aberto. Abra uma pasta para começar.",
  "project.openDialogTitle": "Abrir pasta do projeto",
  "project.error": "Falha ao abrir o projeto: {message}",
  "project.gitInitError": "Falha ao executar git init: {message}",
  "welcome.new.parentDialogTitle": "Onde criar a pasta do projeto",
  "welcome.new.refused": "Não foi possível criar a pasta: {message}",

  "conversation.tabLimit": "limite de 5 abas — feche uma para abrir outra",

  "intents.planning": "Planejar uma funcionalidade",
  "intents.init": "Descrever o projeto",
  "intents.chat": "Tirar uma dúvida",
  "intents.ai-context": "Atualizar o guia da IA",

  "git.branch.detached": "HEAD desanexado",

  "engines.status.verificando": "verificando…",
  "engines.status.desconhecido": "desconhecido",
  "engines.status.ready": "pronto",
  "engines.status.desconectado": "desconectado",
  "engines.status.naoInstalado": "não instalado",
  "engines.blocker.notInstalled": "não instalado",
  "engines.blocker.noAuth": "sem autenticação",
  "engines.blocker.version": "versão {minimum} ou superior necessária (encontrado {found})",
  "engines.requiresEngine": "requer {name} instalado",
  "engines.requiresLogin": "requer login no {name}",

  "settings.title": "Configurações",

  "layout.center": "Área central",

  "profile.guiado": "Guiado",
  "profile.guiado.hint": "Linguagem simples, sem termos técnicos. Abre em Início.",
  "profile.desenvolvedor": "Desenvolvedor",
  "profile.desenvolvedor.hint": "Termos técnicos visíveis. Abre em Código, com o terminal.",

  "onboarding.profile.title": "Como você quer usar o Korvane?",
  "onboarding.profile.intro":
    "Escolha um perfil. Dá para ajustar cada preferência depois em Configurações › Aparência e perfil.",
  "onboarding.profile.choices": "Perfis",

  "callout.details": "Detalhes",
  "longText.shown": "Mostrando {shown} de {total} caracteres.",
  "longText.length": "{total} caracteres.",
  "longText.open": "Ver tudo",
  "longText.copy": "Copiar tudo",
  "longText.copied": "Copiado",
  "longText.copyFailed": "Não foi possível copiar",
  "longText.close": "Fechar",

  "banners.more": "+{count} avisos",
  "banners.more.one": "+1 aviso",
  "banners.more.title": "Abrir a central de notificações",

  "core.down": "O núcleo do app caiu (código {code}).",
  "core.restarting": "Reiniciando…",
  "core.gaveUp": "Não foi possível reiniciar o núcleo; reabra o app.",
  "core.updated": "O Korvane foi atualizado enquanto estava aberto. Reabra o app para continuar com a nova versão.",

  "close.title": "Fechar o app com processo ativo?",
  "close.text": "Os processos abaixo receberão SIGINT; o app espera até 10 s pelo encerramento e depois fecha.",
  "close.active": "Processos ativos",
  "close.kind.run": "execução",
  "close.kind.session": "sessão",
  "close.cancel": "Cancelar",
  "close.confirm": "Fechar mesmo assim",
  "close.closing": "encerrando…",
  "close.error": "Falha ao encerrar: {message}",
  "close.unsaved.title": "Fechar a janela sem salvar os arquivos?",
  "editor.unsaved.title": "Descartar alterações não salvas?",
  "editor.unsaved.closeTab": "As alterações destes arquivos serão perdidas se a aba for fechada:",
  "editor.unsaved.switchProject": "As alterações destes arquivos serão perdidas ao trocar de projeto:",
  "editor.unsaved.closeWindow": "Arquivos com alterações não salvas:",
  "editor.unsaved.files": "Arquivos não salvos",
  "editor.unsaved.cancel": "Cancelar",
  "editor.unsaved.discard": "Descartar alterações",

  // Conversations, the core client, history recording and the project base.
  "planejamento.chat.writeRisk":
    "{command} em andamento nesta pasta: pedir alterações ou escritas no projeto pode conflitar com essa conversa. O risco é seu.",
  "planejamento.reason.engine": "requer {name}: {reason}",
  "planejamento.reason.planningWorktree": "já há um planejamento em andamento nesta pasta — ative a cópia separada para iniciar outro",
  "planejamento.reason.exclusive": "{command} em andamento nesta pasta; aguarde o fim ou cancele para iniciar outra conversa",
  "session.model.lock.starting": "A sessão está iniciando.",
  "session.model.lock.switching": "Aplicando a troca de modelo.",
  "session.model.lock.pending": "Responda ao pedido pendente para trocar o modelo.",
  "session.model.lock.busy": "Aguarde o fim do turno para trocar o modelo.",
  "planejamento.sessions.worktreeGone": "a cópia separada desta conversa não existe mais",
  "session.coreDown": "A conversa foi interrompida: o núcleo do app parou.",
  "plugin.install.noReason": "motivo não informado",
  "engines.error": "Falha ao verificar as engines: {message}",
  "models.request.failed": "Não foi possível pedir a lista de modelos: {message}",
  "worktree.create.noAnswer": "worktree_create: sem resposta para {project}",
  "log.core.dispatchFailed": "evento do núcleo: a etapa {step} falhou em {type}: {message}",
  "log.conversation.writeFailed": "histórico da conversa: gravação falhou: {message}",
  "log.conversation.readFailed": "histórico da conversa: leitura falhou: {message}",
  "log.attachments.bindFailed": "anexos: vínculo falhou: {message}",
};

export const messageCatalogue: Texts = joinCatalogue(
  frameTexts,
  runTexts,
  gitTexts,
  settingsTexts,
  notificationTexts,
  formatTexts,
  worktreeTexts,
  trelloTexts,
);

installCatalogue(messageCatalogue);
