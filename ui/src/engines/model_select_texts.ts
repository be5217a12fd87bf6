// Texts of the model selector, shared by the conversation header and the assistants' settings.
export const modelSelectTexts: Readonly<Record<string, string>> = {
  "modelSelect.default": "Padrão da engine",
  "modelSelect.search": "Buscar modelo",
  "modelSelect.options": "Modelos",
  "modelSelect.loading": "Carregando modelos…",
  "modelSelect.unsupported": "A escolha de modelo não está disponível nesta engine.",
  "modelSelect.unverified": "não verificado",
  "modelSelect.empty": "Nenhum modelo encontrado",
  "modelSelect.accessible": "{label}: {value}",
  "modelSelect.accessible.unverified": "{label}: {value}, não verificado",
  "modelSelect.blockedTitle": "{value} — {reason}",
};
