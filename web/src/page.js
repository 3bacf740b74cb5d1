// The window's behaviour in the page: a click of Button1 runs in the Web
// Worker (worker.js), whose steps set the boxes as they happen; a failure is
// reported in a modal dialog, as the toolkit's default report does.
//
// The build puts this script into index.html, ahead of the style sheets,
// so that it runs as soon as the page's head arrives, and kPage before it
// (page-names.js): the ids of the controls it works, the module's file and
// the caption of its reports.
//
// The page marks itself ready (data-ready on its root) once the module is
// compiled and the form's handlers are attached: from then on a click is
// served, and one that comes before the worker has instantiated the module
// waits for it. Where the page cannot compile the module, it is ready when
// the worker has answered, which it marks too (data-engine-ready).
'use strict';

(() => {
  // The module compiles here, once, while the worker starts, rather than in
  // the worker after its script has loaded; each worker gets it compiled.
  // The page's head preloads it, which Firefox fetches sooner than a fetch
  // from a script while the page loads.
  // Null when the page cannot compile it: the worker then loads it itself.
  let compiledModule = null;
  function compileModule() {
    if (!compiledModule) {
      compiledModule = typeof WebAssembly === 'object' && WebAssembly.compileStreaming
        ? WebAssembly.compileStreaming(fetch(kPage.module)).catch(() => null)
        : Promise.resolve(null);
    }
    return compiledModule;
  }
  // A new build of the page took over from this one's (it does as soon as
  // it is installed): a worker started from now on comes from the new
  // build's files, and so loads the module of its own build.
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      compiledModule = Promise.resolve(null);
    });
  }

  // The first worker and the compiling start at once, while the page is
  // still being parsed and its style loaded; the rest waits for the
  // controls. A worker that fails meanwhile is reported
  // once they are there.
  compileModule();
  let firstWorker = new Worker('worker.js');
  let firstWorkerFailed = null;
  firstWorker.onerror = (event) => {
    event.preventDefault();
    firstWorkerFailed = event.message || 'the engine could not start';
  };

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', setUp, {once: true});
  } else {
    setUp();
  }

  function setUp() {
    // While a click takes longer than this, the button shows that it is working.
    const kBusyAfterMilliseconds = 200;

    const seriesBox = document.getElementById(kPage.seriesBox);
    const button = document.getElementById(kPage.button);
    const resultBox = document.getElementById(kPage.resultBox);
    const dialog = document.getElementById('report');
    const dialogCaption = document.getElementById('reportCaption');
    const dialogText = document.getElementById('reportText');
    const dialogButton = document.getElementById('reportOk');

    // The copy of a report ends its lines as the system's message boxes do on
    // Windows there, and as the system's own texts do elsewhere.
    const onWindows = /^Win/.test(navigator.userAgentData?.platform || navigator.platform || '');
    const lineEnd = onWindows ? '\r\n' : '\n';

    let worker = null;
    let ready = false;    // the worker has answered
    let title = kPage.reportCaption;
    let running = false;  // a click is in the worker
    let pending = false;  // a click waits for the one running, or for the worker
    let sent = '';        // the series box's text as the running click read it
    let busyTimer = 0;
    let reportCopy = '';
    let focusBeforeReport = null;

    function startWorker() {
      ready = false;
      const thisWorker = worker = firstWorker || new Worker('worker.js');
      firstWorker = null;
      worker.onmessage = (event) => receive(event.data);
      worker.onerror = (event) => {
        event.preventDefault();
        stopped(event.message || 'the engine could not start');
      };
      worker.postMessage({
        type: 'start',
        languages: [...navigator.languages],
        button: dialogButton.textContent,
        lineEnd,
      });
      compileModule().then((module) => {
        if (worker !== thisWorker) return;
        try {
          worker.postMessage({type: 'module', module});
        } catch {
          // A browser that cannot hand a compiled module to a worker.
          worker.postMessage({type: 'module', module: null});
        }
      });
    }

    function receive(message) {
      switch (message.type) {
        case 'ready':
          ready = true;
          title = message.title;
          document.documentElement.dataset.engineReady = '';
          markReady();
          if (pending) runClick();
          break;
        case 'step':
          setBox(message);
          break;
        case 'done':
          clickEnded();
          break;
        case 'failed':
          // The report first, so that a click pressed meanwhile waits for it.
          showReport(message.text, message.copy);
          clickEnded();
          break;
        case 'stopped':
          stopped(message.message);
          break;
      }
    }

    // A text that the click set, as it set it.
    function setBox(step) {
      if (step.box === 'result') {
        resultBox.value = step.text;
      } else if (step.text !== null && seriesBox.value === sent) {
        // The click's rewrite of the series box, unless the user has typed
        // into it since the click read it: what they typed stays.
        seriesBox.value = step.text;
      }
    }

    // The worker failed beyond what a report covers: the click ends with a
    // report of that, made by a fresh worker, which the next click then uses.
    // A worker that never started cannot make one; its report copies its text.
    function stopped(why) {
      worker.terminate();
      const wasReady = ready;
      worker = null;
      clickEnded();
      pending = false;
      const text = `quirkRank's engine stopped (${why}). Press the button to try again.`;
      if (wasReady) {
        startWorker();
        worker.postMessage({type: 'report', text});
      } else {
        showReport(text, text);
      }
    }

    // A press while a click runs, or while its report is up (as a script may
    // press the button behind it), waits for that to end.
    function press() {
      pending = true;
      if (!worker) startWorker();
      else if (!running && ready && !dialog.open) runClick();
    }

    function runClick() {
      pending = false;
      running = true;
      sent = seriesBox.value;
      worker.postMessage({type: 'click', series: sent});
      busyTimer = setTimeout(() => {
        button.setAttribute('aria-busy', 'true');
      }, kBusyAfterMilliseconds);
    }

    let clicksEnded = 0;

    function clickEnded() {
      if (running) {
        // How many clicks have run to their end, for whoever watches the page.
        document.documentElement.dataset.clicksEnded = String(++clicksEnded);
      }
      running = false;
      clearTimeout(busyTimer);
      button.removeAttribute('aria-busy');
      // A click pressed while the last one ran runs now, unless a report is
      // up: then when it is closed.
      if (pending && ready && !dialog.open) runClick();
    }

    function showReport(text, copy) {
      dialogCaption.textContent = title;
      dialogText.textContent = text;
      reportCopy = copy;
      if (!dialog.open) {
        focusBeforeReport = document.activeElement;
        dialog.showModal();
      }
      dialogButton.focus();
    }

    function closeReport() {
      if (!dialog.open) return;
      dialog.close();
    }

    dialog.addEventListener('close', () => {
      if (focusBeforeReport && focusBeforeReport.isConnected) focusBeforeReport.focus();
      focusBeforeReport = null;
      if (pending && ready && !running) runClick();
    });

    // Ctrl+C copies the caption and the text, as Windows' message boxes do,
    // unless some of the text is selected: then what is selected.
    function nothingSelected() {
      const selection = document.getSelection();
      return !selection || selection.isCollapsed || !dialog.contains(selection.anchorNode);
    }

    document.addEventListener('copy', (event) => {
      if (!dialog.open || !nothingSelected()) return;
      event.clipboardData.setData('text/plain', reportCopy);
      event.preventDefault();
    });

    dialog.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && !event.altKey && !event.ctrlKey && !event.metaKey) {
        event.preventDefault();
        closeReport();
      } else if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'c' &&
                 nothingSelected()) {
        // With nothing selected, not every browser starts a copy on its own.
        event.preventDefault();
        document.execCommand('copy');
      }
    });
    dialogButton.addEventListener('click', closeReport);

    button.addEventListener('click', press);
    window.addEventListener('languagechange', () => {
      worker.postMessage({type: 'languages', languages: [...navigator.languages]});
    });

    function markReady() {
      document.documentElement.dataset.ready = '';
    }

    startWorker();
    compileModule().then((module) => {
      if (module) markReady();
    });
    if (firstWorkerFailed !== null) stopped(firstWorkerFailed);

    // Kept for visits without a network; a page from a file has none to keep.
    if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
      navigator.serviceWorker.register('service-worker.js').catch(() => {});
    }
  }
})();
