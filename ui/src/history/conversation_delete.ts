// Deleting a recent conversation: its file and its rows' link, through the backend.
import { errorText, invokeCommand } from "../base/adapter";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";

export interface ConversationGroup {
  conversationId: string;
  rows: Array<{ id: number }>;
}

/** Deletes the group's conversation; null on success, else the error text. The history version moves either way. */
export async function deleteConversation(group: ConversationGroup): Promise<string | null> {
  try {
    await invokeCommand("conversation_delete", { conversationId: group.conversationId, rowId: group.rows[0]?.id ?? 0 });
    return null;
  } catch (error) {
    return translate("planejamento.conversations.delete.failed", { reason: errorText(error) });
  } finally {
    uiStore.setSlice("history", (history) => ({ version: history.version + 1 }));
  }
}
