import { frameWith, type Frame } from '../pageLayout';
import BlankLayout from '../BlankLayout';

export const blankFrame: Frame = (page) => <BlankLayout>{page}</BlankLayout>;

export const withBlankLayout = frameWith('blank', blankFrame);
