// Puts the page's script into its index.html, at build time, so that the
// page starts its engine as its HTML arrives instead of after one more
// request through the service worker; the Content-Security-Policy allows
// that one script by the hash of its text, and no other inline script.
//
// node inline_script.mjs INDEX_IN SCRIPT INDEX_OUT
// fills, in INDEX_IN (the template of index.html that write_page fills
// next), {{PAGE_SCRIPT}} with SCRIPT's text and {{PAGE_SCRIPT_HASH}} with
// its SHA-256 as a CSP source ('sha256-BASE64').
import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync} from 'node:fs';

const [indexIn, scriptPath, indexOut] = process.argv.slice(2);
if (!indexOut) {
  console.error('usage: node inline_script.mjs INDEX_IN SCRIPT INDEX_OUT');
  process.exit(2);
}
try {
  const html = readFileSync(indexIn, 'utf8');
  const script = readFileSync(scriptPath, 'utf8');
  // Text that would end the script element early, or change how the
  // parser reads it, has no place in it; nor the markers that write_page
  // fills after this, which would change the script after its hash.
  const bad = script.match(/<\/script|<script|<!--|\{\{/i);
  if (bad) throw new Error(`${scriptPath} holds "${bad[0]}", which the page's inline script cannot`);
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
