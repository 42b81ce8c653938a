// Folding the older part of a session into its summary. Only messages present when the
// compression started are summarised and cut, by id: what arrives meanwhile stays.
import { now } from '../../shared/clock'
import { isShownMessage, type ChatMessage, type ChatSession } from './model'
import { CONTEXT_BUDGET, newestWithin } from './prompt'

export const KEEP = 4
export const COMPRESS_INSTRUCTION = '请用150字以内精炼浓缩以下对话的核心议题、已达成的决议与打工人的关键诉求，作为后续长期记忆滚动的要点摘要：'

export type CompressionPlan =
  | { kind: 'too-few' }
  | {
      kind: 'run'
      prompt: string
      /** Ids to cut when the summary is in: all but the newest KEEP of the messages at the start. */
      cutIds: string[]
      /** How many of those the transcript could not carry (over the budget). */
      unsummarised: number
      /** Ids present at the start, for the local fallback. */
      startIds: string[]
    }

export const transcriptLine = (m: { role: string; content: string }) => `${m.role === 'user' ? '打工人' : 'AI狗头军师'}: ${m.content}`

export function planCompression(session: Pick<ChatSession, 'messages' | 'summary'>): CompressionPlan {
  const messages = session.messages
  const hasSummary = typeof session.summary === 'string' && session.summary.trim() !== ''
  // A short session with a summary would lose the summary, the only trace of earlier cuts.
  if (messages.length <= 2 || (messages.length <= KEEP && hasSummary)) return { kind: 'too-few' }
  const shown = messages.filter(isShownMessage)
  const inTranscript = newestWithin(shown, CONTEXT_BUDGET)
  const sent = new Set(inTranscript.map((m) => m.id))
  const cutIds = messages.length > KEEP ? messages.slice(0, messages.length - KEEP).map((m) => m.id) : []
  const unsummarised = cutIds.filter((id) => !sent.has(id)).length
  return {
    kind: 'run',
    prompt: `${COMPRESS_INSTRUCTION}\n\n${inTranscript.map(transcriptLine).join('\n')}`,
    cutIds,
    unsummarised,
    startIds: messages.map((m) => m.id),
  }
}

/** The summary used when the user takes the local one after a failed model call. */
export function localSummary(messages: readonly ChatMessage[]): string {
  const users = messages.filter(isShownMessage).filter((m) => m.role === 'user')
  return `前序沟通了打工人重要诉求，重点包含：${users.slice(-3).map((m) => m.content).join('；')}`
}

/**
 * The session after compression. Without `cutIds`, the messages before the last `keep` are cut;
 * with them, exactly those ids are (messages added since the start stay).
 */
export function compressSession(session: ChatSession, summary: string, keep = KEEP, cutIds?: readonly string[]): ChatSession {
  const ms = Math.max(now(), session.updatedAt)
  const cut = cutIds ? new Set(cutIds) : null
  const willCut = cut ? session.messages.some((m) => cut.has(m.id)) : session.messages.length > keep
  if (!willCut) return { ...session, summary, updatedAt: ms }
  const old = typeof session.summary === 'string' && session.summary !== '' ? `${session.summary}\n` : ''
  const messages = cut ? session.messages.filter((m) => !cut.has(m.id)) : session.messages.slice(-keep)
  return {
    ...session,
    summary: `${old}【往期对话核心浓缩】: ${summary.trim()}`,
    messages,
    totalTurns: (typeof session.totalTurns === 'number' ? session.totalTurns : session.messages.length) + 1,
    updatedAt: ms,
  }
}
