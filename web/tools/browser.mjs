// Headless Chromium or Firefox ESR driven by puppeteer-core, started alike
// for the page's tests, the package's and the page's benchmark; the
// browsers' programs are Debian's, or QUIRKRANK_CHROMIUM and
// QUIRKRANK_FIREFOX.

/**
 * Launches the browser `name`, 'chromium' or 'firefox', through
 * `puppeteer`, and resolves to it. Takes `languages`, the user's languages
 * most preferred first (the browser's own when not given), and
 * `defaultViewport`, puppeteer's (its default when not given).
 */
export function launchBrowser(puppeteer, name, {languages, defaultViewport} = {}) {
  const options = {headless: true, ...(defaultViewport && {defaultViewport})};
  if (name === 'chromium') {
    return puppeteer.launch({
      ...options,
      executablePath: process.env.QUIRKRANK_CHROMIUM || '/usr/bin/chromium',
      // As root Chromium runs only without its sandbox.
      args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
        ...(languages ? [`--lang=${languages[0]}`, `--accept-lang=${languages.join(',')}`] : [])],
      ...(languages && {env: {...process.env, LANGUAGE: languages[0].replace('-', '_')}}),
    });
  }
  return puppeteer.launch({
    ...options,
    browser: 'firefox',
    executablePath: process.env.QUIRKRANK_FIREFOX || '/usr/bin/firefox-esr',
    ...(languages && {extraPrefsFirefox: {'intl.accept_languages': languages.join(',')}}),
  });
}
