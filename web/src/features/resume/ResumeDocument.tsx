// A résumé drawn with a template: the page the preview shows and the PDF captures.
import type { CSSProperties, ReactNode } from 'react';
import { httpUrl } from '@/lib/httpUrl';
import { completeOrder, textOn, type Resume, type ResumeTemplate, type SectionKey } from '@/features/resume';
import { pageFallbackFamilies } from '@/lib/pdf/fonts';
import './fonts';

/** Page widths in CSS pixels (96 per inch). */
export const pageSizes = { A4: { width: 794, height: 1123 }, Letter: { width: 816, height: 1056 } } as const;
export const mmToPx = (mm: number) => (mm * 96) / 25.4;

const filled = (s: string | undefined) => Boolean(s && s.trim());
const lines = (list: string[]) => list.filter(filled);

/** What the page is drawn with: the template, with the résumé's own look where it has one. */
export function lookOf(resume: Resume, template: ResumeTemplate) {
  const s = resume.settings;
  return {
    accent: /^#[0-9a-f]{6}$/i.test(s.themeColor) ? s.themeColor : template.accentColor,
    textFont: s.fontFamily || template.fonts.text,
    headingFont: template.fonts.heading,
    textSize: s.fontSize > 0 ? s.fontSize : template.sizes.text,
    page: pageSizes[s.documentSize === 'Letter' ? 'Letter' : template.pageSize] ?? pageSizes.A4,
  };
}

function hasContent(r: Resume, key: SectionKey): boolean {
  switch (key) {
    case 'summary':
      return filled(r.summary);
    case 'skills':
      return r.skills.featuredSkills.some((s) => filled(s.skill)) || lines(r.skills.descriptions).length > 0;
    case 'custom':
      return lines(r.custom.descriptions).length > 0;
    default:
      return (r[key] as object[]).length > 0;
  }
}

interface Props {
  resume: Resume;
  template: ResumeTemplate;
}

export function ResumeDocument({ resume, template }: Props) {
  const look = lookOf(resume, template);
  const t = template;
  const s = resume.settings;
  const order = (t.sectionOrder ? completeOrder(t.sectionOrder) : completeOrder(s.formsOrder)).filter(
    (k) => s.formToShow[k] !== false && hasContent(resume, k),
  );
  const titleColour = t.sectionTitleColor || look.accent;
  const heading: CSSProperties = { fontFamily: `"${look.headingFont}", ${pageFallbackFamilies}, sans-serif` };

  const sectionTitle = (key: SectionKey) => {
    const text = s.formToHeading[key] || key;
    const style: CSSProperties = { ...heading, fontSize: `${t.sizes.sectionTitle}pt`, fontWeight: 700, color: titleColour, margin: '0 0 6px' };
    if (t.sectionTitleStyle === 'underline') Object.assign(style, { borderBottom: `1.5px solid ${look.accent}`, paddingBottom: 2 });
    if (t.sectionTitleStyle === 'bar') Object.assign(style, { borderInlineStart: `4px solid ${look.accent}`, paddingInlineStart: 6 });
    if (t.sectionTitleStyle === 'caps') Object.assign(style, { textTransform: 'uppercase', letterSpacing: '0.08em' });
    return <h2 style={style}>{text}</h2>;
  };

  const entryHead = (title: ReactNode, sub: string, date: string) =>
    t.entryStyle === 'inline' ? (
      <div style={{ display: 'flex', justifyContent: 'space-between', gap: 8 }}>
        <div>
          <strong>{title}</strong>
          {filled(sub) ? <span>{` · ${sub}`}</span> : null}
        </div>
        {filled(date) ? <span style={{ whiteSpace: 'nowrap', opacity: 0.8 }}>{date}</span> : null}
      </div>
    ) : (
      <div>
        <strong>{title}</strong>
        {filled(sub) ? <div>{sub}</div> : null}
        {filled(date) ? <div style={{ opacity: 0.8 }}>{date}</div> : null}
      </div>
    );
  const bulletList = (items: string[], key: SectionKey) =>
    lines(items).length ? (
      <ul style={s.showBulletPoints[key] === false ? { margin: '2px 0 0', paddingInlineStart: 0, listStyle: 'none' } : { margin: '2px 0 0', paddingInlineStart: 16 }}>
        {lines(items).map((d, i) => (
          <li key={i}>{d}</li>
        ))}
      </ul>
    ) : null;
  const block = (key: string, children: ReactNode) => (
    <div key={key} data-break="" style={{ marginBottom: 6 }}>
      {children}
    </div>
  );
  const link = (text: string) => {
    const href = httpUrl(text);
    return href ? (
      <a href={href} style={{ color: 'inherit' }} target="_blank" rel="noreferrer noopener">
        {text}
      </a>
    ) : (
      text
    );
  };

  const body = (key: SectionKey): ReactNode => {
    switch (key) {
      case 'summary':
        return block('summary', <p style={{ margin: 0, whiteSpace: 'pre-line' }}>{resume.summary}</p>);
      case 'workExperiences':
        return resume.workExperiences.map((w, i) => block(`w${i}`, <>{entryHead(w.company, w.jobTitle, w.date)}{bulletList(w.descriptions, 'workExperiences')}</>));
      case 'educations':
        return resume.educations.map((e, i) =>
          block(`e${i}`, <>{entryHead(e.school, [e.degree, filled(e.gpa) ? `GPA ${e.gpa}` : ''].filter(filled).join(', '), e.date)}{bulletList(e.descriptions, 'educations')}</>),
        );
      case 'projects':
        return resume.projects.map((p, i) => block(`p${i}`, <>{entryHead(p.project, '', p.date)}{bulletList(p.descriptions, 'projects')}</>));
      case 'skills':
        return block('skills', skillsBody());
      case 'certificates':
        return resume.certificates.map((c, i) =>
          block(`c${i}`, <>{entryHead(c.title, c.description, '')}{filled(c.url) ? <div style={{ wordBreak: 'break-all' }}>{link(c.url)}</div> : null}</>),
        );
      case 'achievements':
      case 'hobbies':
        return resume[key].map((a, i) => block(`${key}${i}`, entryHead(a.title, a.description, '')));
      case 'custom':
        return block('custom', bulletList(resume.custom.descriptions, 'custom'));
    }
  };

  const skillsBody = () => {
    const featured = resume.skills.featuredSkills.filter((f) => filled(f.skill));
    const rest = lines(resume.skills.descriptions);
    if (t.skillsStyle === 'levels') {
      return (
        <>
          {featured.map((f, i) => (
            <div key={i} style={{ display: 'flex', justifyContent: 'space-between', gap: 6 }}>
              <span>{f.skill}</span>
              {f.rating > 0 ? (
                <span aria-label={`${f.rating} of 5`} style={{ display: 'inline-flex', gap: 3, alignItems: 'center' }}>
                  {[1, 2, 3, 4, 5].map((n) => (
                    <span key={n} style={{ width: 7, height: 7, borderRadius: 4, background: n <= f.rating ? look.accent : '#D9D9D9' }} />
                  ))}
                </span>
              ) : null}
            </div>
          ))}
          {rest.map((d, i) => (
            <div key={`d${i}`}>{d}</div>
          ))}
        </>
      );
    }
    if (t.skillsStyle === 'chips') {
      const names = [...featured.map((f) => f.skill), ...rest.flatMap((d) => d.split(/[,;|•]/).map((x) => x.trim()).filter(Boolean))];
      return (
        <div style={{ display: 'flex', flexWrap: 'wrap', gap: 4 }}>
          {names.map((n, i) => (
            <span key={i} style={{ border: `1px solid ${look.accent}`, borderRadius: 10, padding: '1px 7px' }}>
              {n}
            </span>
          ))}
        </div>
      );
    }
    return <div>{[...featured.map((f) => f.skill), ...rest].join(', ')}</div>;
  };

  const section = (key: SectionKey) => (
    <section key={key} style={{ marginBottom: 10 }}>
      <div data-break="">{sectionTitle(key)}</div>
      {body(key)}
    </section>
  );

  const p = resume.profile;
  const contact = [p.email, p.phone, p.url, p.location].filter(filled);
  const banner = t.headerStyle === 'banner';
  const header = (
    <header
      data-break=""
      style={{
        textAlign: t.headerStyle === 'center' ? 'center' : 'start',
        marginBottom: 12,
        ...(banner ? { background: look.accent, color: textOn(look.accent), padding: '12px 14px', borderRadius: 4 } : {}),
      }}
    >
      <div style={{ ...heading, fontSize: `${t.sizes.name}pt`, fontWeight: 700, color: banner ? undefined : look.accent, lineHeight: 1.2 }}>{p.name}</div>
      {filled(p.headline) ? <div style={{ fontSize: '1.1em', marginTop: 2 }}>{p.headline}</div> : null}
      {contact.length ? (
        <div style={{ marginTop: 4 }}>
          {contact.map((c, i) => (
            <span key={i}>
              {i ? ' · ' : ''}
              {c === p.url ? link(c) : c}
            </span>
          ))}
        </div>
      ) : null}
    </header>
  );

  const columns = t.layout.columns;
  const side = new Set(columns > 1 ? t.layout.sideSections : []);
  const main = order.filter((k) => !side.has(k));
  const sideKeys = order.filter((k) => side.has(k));
  const split = columns === 3 ? [sideKeys.filter((_, i) => i % 2 === 0), sideKeys.filter((_, i) => i % 2 === 1)] : [sideKeys];
  const groups = columns === 1 ? [order] : [main, ...split];
  const cols = groups.map((keys, i) => {
    const bg = t.columnBackgrounds[i] || '';
    return (
      <div
        key={i}
        style={{
          flex: `0 0 ${t.layout.widths[i] ?? 100 / columns}%`,
          boxSizing: 'border-box',
          padding: columns > 1 ? '0 8px' : 0,
          background: bg || undefined,
          color: bg ? textOn(bg) : undefined,
          borderInlineStart: t.layout.rule && i > 0 ? '1px solid #D0D0D0' : undefined,
        }}
      >
        {keys.map(section)}
      </div>
    );
  });
  const ordered = t.layout.side === 'start' && cols.length > 1 ? [...cols.slice(1), cols[0]] : cols;

  return (
    <div
      className="resume-document"
      style={{
        width: look.page.width,
        minHeight: look.page.height,
        boxSizing: 'border-box',
        padding: mmToPx(t.margin),
        background: '#FFFFFF',
        color: '#1A1A1A',
        fontFamily: `"${look.textFont}", ${pageFallbackFamilies}, sans-serif`,
        fontSize: `${look.textSize}pt`,
        lineHeight: 1.35,
      }}
    >
      {header}
      <div style={{ display: 'flex', alignItems: 'stretch' }}>{ordered}</div>
    </div>
  );
}
