// Texts of the notification preferences and log lines, loaded with the modules that use them,
// out of the page's entry.
export const notificationLazyTexts: Readonly<Record<string, string>> = {
  "notifications.subtitle": "Escolha como o Korvane avisa quando uma atividade longa termina.",
  "notifications.muted": "Silenciar todas",
  "notifications.sound": "Som",
  "notifications.popup": "Popup do sistema",
  "notifications.mutedReason": "Desativado por Silenciar todas",
  "notifications.popupDenied":
    "Não foi possível ativar o popup do sistema: a permissão de notificação foi negada ou não está disponível.",
  "notifications.body.runFinished": "{project} — todas as fases concluídas",
  "notifications.body.runFailed": "{project} — fase {phase}",
  "notifications.log.muted": "notificação {key}: silenciada",
  "notifications.log.delivered": "notificação {key}: som={sound} popup={shown} (preferência popup={popup}, foco={focused})",
  "notifications.log.failed": "notificação {key}: {kind} falhou: {message}",
  "notifications.log.kind.sound": "som",
  "notifications.log.kind.popup": "popup",
};
