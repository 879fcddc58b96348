// A sector's bytes.

function hexDump(bytes) {
  const lines = [];
  for (let at = 0; at < bytes.length; at += 16) {
    const part = [...bytes.subarray(at, at + 16)];
    const hex = part.map(hex2).join(' ').padEnd(47, ' ');
    const text = part.map((b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : '.')).join('');
    lines.push(`${at.toString(16).padStart(4, '0')}  ${hex}  ${text}`);
  }
  return lines.join('\n');
}

async function renderSector() {
  const section = $('sector-section');
  const sector = state.current?.sector;
  section.hidden = !sector || !!state.current.refusal;
  if (section.hidden) return;
  const { track, index, record, bytes } = sector;
  // Which of the records with its ID it is, when the track has several.
  const sameId = (state.current.disk?.tracks?.[track]?.records ?? [])
    .map((r, i) => ({ r, i })).filter(({ r }) => r.c === record.c && r.h === record.h && r.r === record.r && r.n === record.n);
  const nth = sameId.findIndex(({ i }) => i === index) + 1;
  const repeated = sameId.length > 1 && nth > 0;
  $('sector-title').textContent = repeated ? t('recordTitle', track, index, nth, record.c, record.h, record.r, record.n)
    : t('sectorTitle', track, record.c, record.h, record.r, record.n);
  $('hex').textContent = bytes.length > 0 ? hexDump(bytes) : t('noBytes');
  const base = `${state.current.name.replace(/\.[^.]*$/, '')}-disk${state.current.diskIndex + 1}-track${track}`;
  revokeLinks('sector');
  const sectorLink = link(bytes, `${base}${repeated ? `-record${index + 1}` : ''}-R${record.r}.bin`, t('downloadSector'), 'sector');
  sectorLink.id = 'sector-download';
  $('sector-download').replaceWith(sectorLink);
  const trackLink = document.createElement('a');
  trackLink.id = 'track-download';
  trackLink.href = '#';
  trackLink.textContent = t('downloadTrack');
  trackLink.addEventListener('click', async (event) => {
    event.preventDefault();
    try {
      const answer = await ask('track', { disk: state.current.diskIndex, track });
      const a = link(answer.bytes, `${base}.bin`, '', 'sector');
      a.click();
    } catch (error) {
      reportProblem(error);
    }
  });
  $('track-download').replaceWith(trackLink);
}
