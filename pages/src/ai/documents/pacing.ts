// Reading runs in the page's main thread. Long loops hand the thread back now and then
// so the window stays responsive, and stop as soon as the read is cancelled (a newer
// pick, or the time limit). Every hand-back waits behind the other windows' frames,
// which share the thread, so it happens about ten times a second, not at every step.
const SLICE_MS = 100

let sliceStart = performance.now()

function nextTask(): Promise<void> {
  // A message is not throttled like a zero timeout, and it lets input run in between.
  return new Promise((resolve) => {
    const channel = new MessageChannel()
    channel.port1.onmessage = () => {
      channel.port1.close()
      resolve()
    }
    channel.port2.postMessage(null)
  })
}

export async function pace(signal?: AbortSignal): Promise<void> {
  signal?.throwIfAborted()
  if (performance.now() - sliceStart < SLICE_MS) return
  await nextTask()
  sliceStart = performance.now()
  signal?.throwIfAborted()
}
