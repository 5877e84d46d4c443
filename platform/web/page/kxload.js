// The page's own downloads: the shipped files and the programs' modules,
// counted as their bytes come, so that a start shows how far it has got,
// and a file that fails says which it is and why.

// The reason a page file did not arrive: the file's name, then the HTTP
// status or the network's error.
export class LoadError extends Error {}

// The plain sizes of the page's files, written by the build. A server that
// sends a file compressed gives the compressed size as its length, while
// the bytes counted are the plain ones: the build's figure fits them.
let sizes = null;
function plainSizes() {
  if (!sizes) sizes = fetch('sizes.json').then((r) => (r.ok ? r.json() : {})).catch(() => ({}));
  return sizes;
}

// The bytes of the files a start waits for, shown on the loading bar.
export class LoadMeter {
  constructor(names) {
    this.files = new Map(names.map((n) => [n, { got: 0, total: null, done: false }]));
    this.sizes = {};
    this.ended = false;
    plainSizes().then((s) => {
      this.sizes = s && typeof s === 'object' ? s : {};
      this.show();
    });
    this.show();
  }

  entry(name, response) {
    const f = this.files.get(name);
    if (!f) return null;
    const length = Number(response.headers.get('Content-Length'));
    if (!response.headers.get('Content-Encoding') && length > 0) f.total = length;
    return f;
  }

  // Bytes so far and the whole, or null for the whole while a file's size is unknown.
  figures() {
    let got = 0;
    let total = 0;
    for (const [name, f] of this.files) {
      got += f.got;
      const whole = f.done ? f.got : (Number.isSafeInteger(this.sizes[name]) ? this.sizes[name] : f.total);
      total = total === null || whole === null ? null : total + Math.max(whole, f.got);
    }
    return { got, total };
  }

  show() {
    const box = document.getElementById('loading');
    if (!box || this.ended) return;
    const { got, total } = this.figures();
    const bar = document.getElementById('loading-bar');
    const text = document.getElementById('loading-text');
    if (bar && total) {
      bar.max = total;
      bar.value = got;
    } else if (bar) {
      bar.removeAttribute('value');  // a bar that moves without a figure
    }
    if (text) text.textContent = total ? `Loading the game: ${mib(got)} of ${mib(total)} MiB`
      : `Loading the game: ${mib(got)} MiB so far`;
    box.hidden = false;
  }

  // The start has what it needs, or has failed: the bar goes.
  end() {
    this.ended = true;
    const box = document.getElementById('loading');
    if (box) box.hidden = true;
  }
}

function mib(bytes) {
  return (bytes / (1 << 20)).toFixed(bytes < (10 << 20) ? 2 : 1);
}

// The body again, each piece counted on the meter (when there is one); a
// connection that breaks off says where, and leaves its error on `f`.
function counted(name, body, f, meter) {
  const reader = body.getReader();
  return new ReadableStream({
    async pull(controller) {
      let r;
      try {
        r = await reader.read();
      } catch (e) {
        f.error = new LoadError(`${name} broke off after ${f.got} bytes: ${e.message || e}`);
        controller.error(f.error);
        return;
      }
      if (r.done) {
        f.done = true;
        if (meter) meter.show();
        controller.close();
        return;
      }
      f.got += r.value.length;
      if (meter) meter.show();
      controller.enqueue(r.value);
    },
    cancel(reason) { return reader.cancel(reason); },
  });
}

// One of the page's files as { response, f }: its body counted into `f`
// (on `meter` too when the meter waits for it). A status other than 2xx
// or a network failure is a LoadError.
async function fetchFile(name, meter, type) {
  let response;
  try {
    response = await fetch(name);
  } catch (e) {
    throw new LoadError(`${name} could not be loaded: a network error (${e.message || e})`);
  }
  if (!response.ok) {
    throw new LoadError(`${name} could not be loaded: HTTP ${response.status}${response.statusText ? ` ${response.statusText}` : ''}`);
  }
  const f = (meter && meter.entry(name, response)) || { got: 0, done: false };
  if (!response.body) return { response, f };
  const headers = { 'Content-Type': type || response.headers.get('Content-Type') || '' };
  return { response: new Response(counted(name, response.body, f, meter), { headers }), f };
}

export async function fetchBytes(name, meter) {
  const { response, f } = await fetchFile(name, meter);
  try {
    return new Uint8Array(await response.arrayBuffer());
  } catch (e) {
    throw f.error || new LoadError(`${name} could not be read: ${e.message || e}`);
  }
}

// A program's module compiled as it streams in. Its type is set here: from
// a server that calls .wasm something else it still compiles in a stream.
export async function compileModule(name, meter) {
  if (!WebAssembly.compileStreaming) return WebAssembly.compile(await fetchBytes(name, meter));
  const { response, f } = await fetchFile(name, meter, 'application/wasm');
  try {
    return await WebAssembly.compileStreaming(response);
  } catch (e) {
    throw f.error || new LoadError(`${name} is no module this browser can run: ${e.message || e}`);
  }
}

// A program's script, run from the bytes fetched (so they are counted);
// it must leave its program's factory `create_NAME` behind.
export async function loadProgramScript(program, meter) {
  const name = `${program}.js`;
  const bytes = await fetchBytes(name, meter);
  const url = URL.createObjectURL(new Blob([bytes], { type: 'text/javascript' }));
  try {
    await new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = url;
      s.onload = resolve;
      s.onerror = () => reject(new LoadError(`${name} could not be run`));
      document.head.appendChild(s);
    });
  } finally {
    URL.revokeObjectURL(url);
  }
  const create = window[`create_${program}`];
  if (typeof create !== 'function') throw new LoadError(`${name} holds no program ${program}`);
  return create;
}
