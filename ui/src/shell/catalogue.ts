// The interface's Portuguese texts, by key. Keys are dotted; the first segment names the area that
// owns the text. Texts are plain text and may hold `{name}` placeholders.

export const messageCatalogue: Readonly<Record<string, string>> = Object.freeze({
  "app.name": "Korvane",
  "app.logo": "Logotipo do Korvane",

  "nav.project": "Projeto",
  "nav.painel": "Painel",
  "nav.about": "Sobre",
  "overlay.close": "Fechar",

  "mode.inicio": "Início",
  "mode.conversar": "Conversar",
  "mode.construir": "Construir",
  "mode.revisar": "Revisar",
  "mode.codigo": "Código",
  "mode.screen": "Tela do modo {mode}",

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

  "banners.more": "+{count} avisos",
  "banners.more.one": "+1 aviso",
  "banners.more.title": "Abrir a central de notificações",

  "core.down": "O núcleo do app caiu (código {code}).",
  "core.restarting": "Reiniciando…",
  "core.gaveUp": "Não foi possível reiniciar o núcleo; reabra o app.",

  "close.title": "Fechar o app com processo ativo?",
  "close.text": "Os processos abaixo receberão SIGINT; o app espera até 10 s pelo encerramento e depois fecha.",
  "close.active": "Processos ativos",
  "close.kind.run": "execução",
  "close.kind.session": "sessão",
  "close.cancel": "Cancelar",
  "close.confirm": "Fechar mesmo assim",
  "close.closing": "encerrando…",
  "close.error": "Falha ao encerrar: {message}",
});
