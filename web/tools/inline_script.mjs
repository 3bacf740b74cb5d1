// Puts the page's script into its index.html, at build time, so that the
// page starts its engine as its HTML arrives instead of after one more
// request through the service worker; the Content-Security-Policy allows
// that one script by the hash of its text, and no other inline script.
//
// node inline_script.mjs INDEX_IN INDEX_OUT SCRIPT...
// fills, in INDEX_IN (index.html as write_page made it), {{PAGE_SCRIPT}}
// with the SCRIPTs' texts, one after the other, and {{PAGE_SCRIPT_HASH}}
// with their SHA-256 as a CSP source ('sha256-BASE64').
import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync} from 'node:fs';

const [indexIn, indexOut, ...scriptPaths] = process.argv.slice(2);
if (scriptPaths.length === 0) {
  console.error('usage: node inline_script.mjs INDEX_IN INDEX_OUT SCRIPT...');
  process.exit(2);
}
try {
  const html = readFileSync(indexIn, 'utf8');
  const script = scriptPaths.map((path) => {
    const text = readFileSync(path, 'utf8');
    // Text that would end the script element early, or change how the
    // parser reads it, has no place in it.
    const bad = text.match(/<\/script|<script|<!--/i);
    if (bad) throw new Error(`${path} holds "${bad[0]}", which the page's inline script cannot`);
    return text;
  }).join('');
  const filled = {
    '{{PAGE_SCRIPT}}': script,
    '{{PAGE_SCRIPT_HASH}}': `'sha256-${createHash('sha256').update(script, 'utf8').digest('base64')}'`,
  };
  let out = html;
  for (const [marker, value] of Object.entries(filled)) {
    const parts = out.split(marker);
    if (parts.length !== 2) throw new Error(`${indexIn} must hold ${marker} once`);
    out = parts.join(value);
  }
  writeFileSync(indexOut, out);
} catch (error) {
  console.error(`inline_script.mjs: ${error.message}`);
  process.exit(1);
}
