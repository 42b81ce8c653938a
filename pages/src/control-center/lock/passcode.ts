// The passcode's slow salted hash: PBKDF2-HMAC-SHA-256, 100,000 rounds, 32 bytes as lower-case
// hex. Stored configs must keep verifying, so none of these numbers may change. The crypto object
// is handed in: the window's own, or Node's webcrypto in the tests.
import { PBKDF2_ITERATIONS } from './lockConfig'

export function toHex(bytes: ArrayBuffer | Uint8Array): string {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes)
  let out = ''
  for (const b of view) out += b.toString(16).padStart(2, '0')
  return out
}

export function fromHex(hex: string): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(new ArrayBuffer(hex.length / 2))
  for (let i = 0; i < out.length; i++) out[i] = parseInt(hex.slice(i * 2, i * 2 + 2), 16)
  return out
}

export async function hashPasscode(crypto: Crypto, passcode: string, saltHex: string): Promise<string> {
  const key = await crypto.subtle.importKey('raw', new TextEncoder().encode(passcode), 'PBKDF2', false, ['deriveBits'])
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: fromHex(saltHex), iterations: PBKDF2_ITERATIONS },
    key,
    256,
  )
  return toHex(bits)
}

export function freshSaltHex(crypto: Crypto): string {
  return toHex(crypto.getRandomValues(new Uint8Array(16)))
}
