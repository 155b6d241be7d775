// Page half of the bridge stand-in. `definePageInternals` runs inside the page (its source is
// injected before any page script); every invoke goes to the node half through `relay`.
export function definePageInternals(relayName) {
  // Like the shell: only the top frame gets the bridge.
  if (window.top !== window) return;
  const callbacks = new Map();
  const listeners = new Map(); // eventId -> { event, handlerId }
  let nextId = 1;
  let nextEventId = 1;
  const relay = (cmd, args) => window[relayName](cmd, JSON.stringify(args ?? {}));

  const transformCallback = (fn, once = false) => {
    const id = nextId++;
    callbacks.set(id, (payload) => {
      if (once) callbacks.delete(id);
      return fn && fn(payload);
    });
    return id;
  };

  const local = {
    'plugin:event|listen': ({ event, handler }) => {
      const eventId = nextEventId++;
      listeners.set(eventId, { event, handlerId: handler });
      return eventId;
    },
    'plugin:event|unlisten': ({ eventId }) => {
      listeners.delete(eventId);
      return null;
    },
  };

  const invoke = async (cmd, args = {}) => {
    const answer = JSON.parse(await relay(cmd, args));
    if ('err' in answer) throw answer.err;
    if (local[cmd]) return local[cmd](args);
    return answer.ok;
  };

  Object.defineProperty(window, '__TAMSKET_INTERNALS__', {
    value: Object.freeze({
      invoke,
      transformCallback,
      unregisterCallback: (id) => callbacks.delete(id),
      convertFileSrc: (path, protocol = 'asset') => `${protocol}://localhost/${encodeURIComponent(path)}`,
      metadata: { currentWindow: { label: 'main' }, currentWebview: { label: 'main' } },
    }),
    configurable: false,
  });
  Object.defineProperty(window, '__TAMSKET_EVENT_PLUGIN_INTERNALS__', {
    value: Object.freeze({ unregisterListener: (event, eventId) => listeners.delete(eventId) }),
  });
  // Used by the node half: deliver an event or a channel message.
  Object.defineProperty(window, '__TAMSKET_STANDIN__', {
    value: Object.freeze({
      emit(event, payload) {
        let n = 0;
        for (const [id, l] of listeners) {
          if (l.event !== event) continue;
          const cb = callbacks.get(l.handlerId);
          if (cb) (cb({ event, id, payload }), n++);
        }
        return n;
      },
      callback(id, payload) {
        const cb = callbacks.get(id);
        if (!cb) return false;
        cb(payload);
        return true;
      },
    }),
  });
}
