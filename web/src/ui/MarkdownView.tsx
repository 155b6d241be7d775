// The Markdown renderer behind `Markdown`, loaded with the first text that needs it.
import type { MouseEvent } from 'react';
import ReactMarkdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { Typography } from '@mantine/core';
import { openWebAddress, webHref } from './Markdown';

const components: Components = {
  a({ href, children }) {
    const url = webHref(href);
    const open = (e: MouseEvent) => {
      e.preventDefault();
      if (url) openWebAddress(url);
    };
    return url ? (
      <a href={url} onClick={open} rel="noopener noreferrer">
        {children}
      </a>
    ) : (
      <span>{children}</span>
    );
  },
};

export default function MarkdownView({ children }: { children: string }) {
  return (
    <Typography className="kit-markdown" p={0}>
      <ReactMarkdown remarkPlugins={[remarkGfm]} components={components}>
        {children}
      </ReactMarkdown>
    </Typography>
  );
}
