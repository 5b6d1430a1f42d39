// A stand-in of the text-to-speech service for the real program. The program keeps its production
// address; the test's private world reaches the stand-in the way any desktop reaches a service
// through a proxy: https_proxy names a loopback CONNECT proxy (the stand-in's front door), and
// SSL_CERT_FILE lets OpenSSL trust a certificate for the service's host name made here. The
// program still verifies the certificate and the host name, and nothing reaches the internet.
import { spawnSync } from 'node:child_process';
import { createServer as createHttpServer } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import { connect } from 'node:net';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { writeToneWav } from './harness.mjs';

export const serviceHost = 'api.elevenlabs.io';

// A real MP3 of a tone, made by lame.
export function toneMp3(dir, name, { seconds = 2, freq = 1000, amplitude = 0.5 } = {}) {
  const wav = writeToneWav(join(dir, `${name}.wav`), { seconds, freq, amplitude });
  const mp3 = join(dir, `${name}.mp3`);
  const r = spawnSync('lame', ['--quiet', '-b', '128', wav, mp3]);
  if (r.status !== 0) throw new Error(`lame failed: ${r.stderr}`);
  return readFileSync(mp3);
}

function makeCertificate(dir) {
  const cert = join(dir, 'service.crt');
  const key = join(dir, 'service.key');
  const r = spawnSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', `/CN=${serviceHost}`,
    '-addext', `subjectAltName=DNS:${serviceHost}`, '-keyout', key, '-out', cert]);
  if (r.status !== 0) throw new Error(`openssl failed: ${r.stderr}`);
  return { cert, key };
}

// Starts the service and its proxy; `clip` is the MP3 every speak request answers.
export async function startTTSStandIn(dir, clip) {
  const { cert, key } = makeCertificate(dir);
  const requests = [];
  const tunnels = [];
  const voices = { voices: [
    { voice_id: 'v-rachel', name: 'Rachel', category: 'premade' },
    { voice_id: 'v-own', name: 'Our <b>Own</b> Voice', category: '' },
  ] };
  // speakRefusal: { status, body } that every speak request is answered with while it is set.
  const standIn = { requests, tunnels, speakDelayMs: 0, speakRefusal: null, env: null, cert };

  const service = createHttpsServer({ cert: readFileSync(cert), key: readFileSync(key) }, (req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', async () => {
      requests.push({ method: req.method, url: req.url, headers: req.headers, body: Buffer.concat(chunks).toString('utf8') });
      if (req.method === 'GET' && req.url === '/v1/voices') {
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify(voices));
        return;
      }
      if (req.method === 'POST' && req.url.startsWith('/v1/text-to-speech/')) {
        if (standIn.speakDelayMs) await delay(standIn.speakDelayMs);
        if (standIn.speakRefusal) {
          res.writeHead(standIn.speakRefusal.status, { 'Content-Type': 'application/json' });
          res.end(JSON.stringify(standIn.speakRefusal.body));
          return;
        }
        res.writeHead(200, { 'Content-Type': 'audio/mpeg' });
        res.end(clip);
        return;
      }
      res.writeHead(404, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ detail: { status: 'not_found', message: 'No such route' } }));
    });
  });
  await new Promise((r) => service.listen(0, '127.0.0.1', r));

  const proxy = createHttpServer((req, res) => {
    res.writeHead(405);
    res.end();
  });
  const sockets = new Set();
  proxy.on('connect', (req, client, head) => {
    tunnels.push(req.url);
    sockets.add(client);
    client.on('close', () => sockets.delete(client));
    if (req.url !== `${serviceHost}:443`) {
      client.end('HTTP/1.1 403 Forbidden\r\n\r\n');
      return;
    }
    const upstream = connect(service.address().port, '127.0.0.1', () => {
      client.write('HTTP/1.1 200 Connection Established\r\n\r\n');
      if (head && head.length) upstream.write(head);
      upstream.pipe(client);
      client.pipe(upstream);
    });
    upstream.on('error', () => client.destroy());
    client.on('error', () => upstream.destroy());
  });
  await new Promise((r) => proxy.listen(0, '127.0.0.1', r));

  standIn.env = { https_proxy: `http://127.0.0.1:${proxy.address().port}`, SSL_CERT_FILE: cert };
  standIn.speakRequests = () => requests.filter((r) => r.method === 'POST');
  standIn.stop = async () => {
    for (const s of sockets) s.destroy();
    proxy.closeAllConnections?.();
    service.closeAllConnections?.();
    await Promise.all([new Promise((r) => proxy.close(r)), new Promise((r) => service.close(r))]);
  };
  return standIn;
}
